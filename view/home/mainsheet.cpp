/*
 * Wraps the home page in a sheet. The constructor builds the page, makes it the centre and relays
 * its signals under the same names, so the sheet's owner can connect to the sheet alone.
 */
#include "mainsheet.h"

#include "mainframe.h"

MainSheet::MainSheet(bool showNavigation, QWidget *parent) : VeSheet(parent)
{
    showTopBar(false);
    setTitle(tr("Home"));
    // The sheet is the page's parent, so the destructor has nothing to delete.
    m_mainView = new MainFrame(showNavigation, this);
    setCenterWidget(m_mainView);
    connect(m_mainView, &MainFrame::showBookSheet, this, &MainSheet::showBookSheet);
    connect(m_mainView, &MainFrame::learnClicked, this, &MainSheet::learnClicked);
    connect(m_mainView, &MainFrame::learnAppBook, this, &MainSheet::learnAppBook);
    connect(m_mainView, &MainFrame::enterAppShortCut, this, &MainSheet::enterAppShortCut);
    connect(m_mainView, &MainFrame::bookNotExist, this, &MainSheet::bookNotExist);
    connect(m_mainView, &MainFrame::enterSubApp, this, &MainSheet::enterSubApp);
    connect(m_mainView, &MainFrame::enterBook, this, &MainSheet::enterBook);
    connect(m_mainView, &MainFrame::showChildBooks, this, &MainSheet::showChildBooks);
}

MainSheet::~MainSheet() = default;
