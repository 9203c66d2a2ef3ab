#pragma once

#include "questionbase.h"

class ImageFrame;
class QScrollArea;

// The panel of picture krecords. In the detail view: the picture viewer
// with the name, the progress text, the thumbnail strip and the notes under
// a splitter, one picture at a time. On the study screen: the viewer with
// the strip and, below it, the name, which is the answer and stays hidden
// until the answer is shown. A double click on a picture asks for the
// krecord's detail view at that picture.
class PictureQuestion : public QuestionBase
{
    Q_OBJECT
public:
    PictureQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr);
    ~PictureQuestion() override;

    void render() override;
    void showQuestion(bool show) override;
    void showAnswer(bool show, bool full = false) override;
    void showNotes(bool show) override;
    void switchToSub(int index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    ImageFrame *imageFrame() const { return frame; }
    QLabel *nameLabel() const { return studyName; }
    QScrollArea *scrollArea() const { return scroll; }

signals:
    void imageFrameDoubleClicked(const QString &bookid, int krecordid, int firstShow, bool tonext);

private slots:
    void onImageFrameDoubleClicked(int curIndex);

private:
    void InitUI();

    ImageFrame *frame = nullptr;
    QLabel *studyName = nullptr;
    QScrollArea *scroll = nullptr;
    bool uiBuilt = false;
};
