/*
 * Collects a kbase and a question count and hands both over in one signal. start() refills the
 * combo box, preselects the caller's kbase and shows the sheet; clicks then update curKbaseId and
 * count, which onStartEvaluate() sends. Row i of the combo box stands for kbaseIds[i], so the two
 * must be filled together and in the same order.
 */
#include "evaluateoptionsheet.h"

#include "flowlayout.h"
#include "ui_evaluateoptionsheet.h"
#include "veestvocabbooks.h"
#include "vekbases.h"

#include <QAction>
#include <QButtonGroup>
#include <QRadioButton>

EvaluateOptionSheet::EvaluateOptionSheet(QWidget *parent)
    : VeSheet(parent), ui(new Ui_EvaluateOptionSheet)
{
    init();
}

EvaluateOptionSheet::~EvaluateOptionSheet()
{
    delete ui;
}

void EvaluateOptionSheet::init()
{
    wrap = new QFrame(this);
    ui->setupUi(wrap);
    setTitle(tr("Please select the knowledge base"));

    startEvaluateAction = addBottomBarAction(tr("Start evaluate"), QString(), false);
    connect(startEvaluateAction, &QAction::triggered, this, &EvaluateOptionSheet::onStartEvaluate);

    auto *flow = new FlowLayout(ui->sampleRadioBtnFrame, -1, -1, -1);
    countGroup = new QButtonGroup(this);
    countGroup->setExclusive(true);
    for (const char *text : {"50", "100", "200", "300", "400", "500"}) {
        auto *button = new QRadioButton(QLatin1String(text), ui->sampleRadioBtnFrame);
        button->setFocusPolicy(Qt::NoFocus);
        flow->addWidget(button);
        countGroup->addButton(button);
        countButtons.append(button);
    }
    countButtons.first()->setChecked(true);
    // Checking a button from code does not emit idClicked, so the matching count is set by hand.
    count = 50;
    connect(countGroup, &QButtonGroup::idClicked, this, &EvaluateOptionSheet::onSetTotalCount);
    // Unlike idClicked, this signal also fires for changes made in code, so refilling the combo
    // box runs the slot too.
    connect(ui->knowledgeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EvaluateOptionSheet::onSetCurrentKbaseId);
    setCenterWidget(wrap);
}

void EvaluateOptionSheet::start(const QString &kbaseId)
{
    // The list has to be filled first, because setCurEvaluateKbase() searches it. An id that is
    // not offered leaves the first kbase selected.
    initComboBox();
    setCurEvaluateKbase(kbaseId);
    show();
}

void EvaluateOptionSheet::onOK()
{
    VeSheet::onOK();
}

void EvaluateOptionSheet::onStartEvaluate()
{
    onOK();
    emit evaluate(curKbaseId, count);
}

// The buttons were added without ids, so the argument says nothing about the count and the checked
// button is looked up instead.
void EvaluateOptionSheet::onSetTotalCount(int)
{
    for (int i = 0; i < countButtons.size(); ++i) {
        if (countButtons.at(i)->isChecked()) {
            // Position 0 is 50, 1 is 100 and 5 is 500; this holds only while the buttons keep the
            // order init() gives them.
            count = i == 0 ? 50 : 100 * i;
            return;
        }
    }
}

void EvaluateOptionSheet::onSetCurrentKbaseId(int index)
{
    // Clearing the combo box reports index -1, which must leave the current kbase alone.
    if (index >= 0 && std::size_t(index) < kbaseIds.size())
        curKbaseId = kbaseIds[std::size_t(index)];
}

void EvaluateOptionSheet::setCurEvaluateKbase(const QString &kbaseId)
{
    for (std::size_t i = 0; i < kbaseIds.size(); ++i) {
        if (kbaseIds[i] == kbaseId) {
            curKbaseId = kbaseId;
            ui->knowledgeComboBox->setCurrentIndex(int(i));
            return;
        }
    }
}

std::vector<QString> EvaluateOptionSheet::getEvaluateKbaseIds() const
{
    std::vector<QString> ids;
    VeKbases::instance()->getEvaluateKbaseIds(ids);
    std::vector<QString> offered;
    for (const QString &id : ids) {
        if (!VeEstvocabBooks::instance()->estvocabBookIdsByKbaseId(id).empty())
            offered.push_back(id);
    }
    return offered;
}

void EvaluateOptionSheet::initComboBox()
{
    // Replaced before the combo box is touched, since adding the first row reports index 0 and the
    // slot then reads kbaseIds[0].
    kbaseIds = getEvaluateKbaseIds();
    if (kbaseIds.empty()) {
        // No stale kbases under a disabled start.
        startEvaluateAction->setEnabled(false);
        curKbaseId.clear();
        ui->knowledgeComboBox->clear();
        return;
    }
    curKbaseId = kbaseIds.front();
    startEvaluateAction->setEnabled(true);
    ui->knowledgeComboBox->clear();
    for (std::size_t i = 0; i < kbaseIds.size(); ++i)
        ui->knowledgeComboBox->addItem(VeKbases::instance()->kbaseById(kbaseIds[i]).name,
                                       int(i));
}
