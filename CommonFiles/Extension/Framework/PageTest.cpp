/*
 * Sends the service commands of a HART transmitter from buttons and turns the bits of command 48
 * into readable lines in up to three boxes. A profile supplies the bit table and the differences
 * between families; the constructor completes it before the layout is built, because the layout
 * depends on it. Clicks reach their handlers through a table of control ids, and the handlers send
 * through CHartButtonCommand. Self test, acknowledging and refreshing, once their commands could
 * be prepared, end in RefreshStatus, which reads the page's commands again and has UpdateAfterRead
 * rewrite the boxes.
 */
#include "PageTest.h"

#include <algorithm>

#include "HartButtonCommand.h"
#include "HartDriver.h"
#include "HartTextIds.h"
#include "XMessageBox.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The order of the table is the order of the lines within a box, since UpdateAfterRead walks it
// from top to bottom. The third entry is not the displayed text itself but the key handed to the
// driver's GetMessageText, so changing its spelling changes what is looked up.
std::vector<AdditionalStatusLine> TestPageProfile::StandardStatusLines()
{
    using Box = AdditionalStatusLine::Box;
    return {
        {"StatusByte 0", 0, "ROM Error", Box::Errors},
        {"StatusByte 0", 1, "FRAM Error", Box::Errors},
        {"StatusByte 0", 2, "Memory corruption detected", Box::Errors},
        {"StatusByte 0", 3, "Crystal failure", Box::Errors},
        {"StatusByte 0", 4, "invalid Drift between Digital and Reference voltage", Box::Errors},
        {"StatusByte 0", 5, "Sensor A failure", Box::Errors},
        {"StatusByte 0", 6, "Sensor B failure", Box::Errors},
        {"StatusByte 0", 7, "Temperature Sensor failure", Box::Errors},
        {"StatusByte 1", 0, "Internal communication failed", Box::Warnings},
        {"StatusByte 1", 1, "Electronic Temperature out of range (-40\u00B0...+85\u00B0C)", Box::Warnings},
        {"StatusByte 1", 2, "Primary variable out of upper limit (1,5 x FS)", Box::Warnings},
        {"StatusByte 1", 3, "No pre linearization", Box::Warnings},
        {"StatusByte 1", 4, "no Temperature Compensation", Box::Warnings},
        {"StatusByte 1", 5, "no Output Linearization", Box::Warnings},
        {"StatusByte 1", 6, "Temperature out of limits (-45\u00B0...+125\u00B0C)", Box::Warnings},
        {"StatusByte 1", 7, "Primary variable below 0.1 x FS or between 1.1 x FS and 1.5 x FS", Box::Warnings},
        {"StatusByte 2", 0, "no Linearization Table valid", Box::Warnings},
        {"StatusByte 2", 1, "new Linearization Table bad, use old Table", Box::Warnings},
        {"StatusByte 2", 2, "Linearization Table under configuration", Box::Warnings},
        {"StatusByte 2", 3, "Conflict between unit system and unit code", Box::Warnings},
        {"StatusByte 2", 4, "too few Number of x y values", Box::Warnings},
        {"StatusByte 2", 5, "x y values not monotonous increasing", Box::Warnings},
        {"StatusByte 2", 6, "x value for first table index is not 0%", Box::Warnings},
        {"StatusByte 2", 7, "y value for last table index is not 100%", Box::Warnings},
        {"StatusByte 3", 0, "no Zero Calibration of analog current output", Box::Warnings},
        {"StatusByte 3", 1, "no FS Calibration of analog current outpu", Box::Warnings},
        {"StatusByte 3", 2, "Totalizer Value lost or Overflow", Box::Warnings},
        {"StatusByte 3", 3, "restart of device", Box::Warnings},
        {"StatusByte 3", 4, "loop test by local push-button activated", Box::Warnings},
        {"StatusByte 3", 5, "local transmitter configuration activated", Box::Warnings},
        {"StatusByte 4", 0, "Binary Output B1 (IO Module) is activated", Box::Infos},
        {"StatusByte 4", 1, "PV >= PV switch point limit", Box::Infos},
        {"StatusByte 4", 2, "PV < (PV switch point limit-PV switch point hysteresis)", Box::Infos},
        {"StatusByte 4", 3, "SV >= SV switch point limit", Box::Infos},
        {"StatusByte 4", 4, "Binary Output B2 (IO Module) is activated", Box::Infos},
        {"StatusByte 4", 5, "PV >= PV switch point limit", Box::Infos},
        {"StatusByte 4", 6, "PV < (PV switch point limit-PV switch point hysteresis)", Box::Infos},
        {"StatusByte 4", 7, "SV >= SV switch point limit", Box::Infos},
        {"StatusByte 5", 0, "Binary Input B3 (IO Module) is activated", Box::Infos},
        {"StatusByte 5", 1, "Device is in Multi drop Mode", Box::Infos},
        {"StatusByte 5", 2, "extended module TavorDX-IO detected", Box::Infos},
        {"StatusByte 5", 3, "extended module TavorDX-Fieldbus detected", Box::Infos},
        {"StatusByte 5", 4, "Tavor-IO Firmware not compatible", Box::Infos},
    };
}

// Starts from the default profile and replaces its table. The pointer counterLostKey is stored in
// the table, not its characters, so the string has to outlive every copy of the profile; a string
// literal does. None of these lines goes to Infos, which makes the page leave out the info box.
TestPageProfile TestPageProfile::ShortCommandSet(const char* counterLostKey)
{
    using Box = AdditionalStatusLine::Box;
    TestPageProfile profile;
    profile.statusLines = {
        {"StatusByte 0", 0, "no Zero calibration", Box::Warnings},
        {"StatusByte 0", 1, "no FS calibration", Box::Warnings},
        {"StatusByte 0", 2, "no Temperature Compensation", Box::Errors},
        {"StatusByte 0", 3, "no Output Linearization", Box::Errors},
        {"StatusByte 0", 4, counterLostKey, Box::Errors},
        {"StatusByte 0", 5, "FRAM Error", Box::Errors},
        {"StatusByte 0", 6, "ROM Error", Box::Errors},
        {"StatusByte 0", 7, "Restart of Device", Box::Errors},
        {"StatusByte 1", 0, "no Linearization Table valid", Box::Errors},
        {"StatusByte 1", 1, "new Linearization Table bad", Box::Errors},
        {"StatusByte 1", 2, "Linearization Table under configuration", Box::Errors},
        {"StatusByte 1", 3, "Conflict between Unit System and Unit Code", Box::Errors},
        {"StatusByte 1", 4, "too few Number of x y values", Box::Errors},
        {"StatusByte 1", 5, "x y values not increasing", Box::Errors},
        {"StatusByte 1", 6, "first x value not 0%", Box::Errors},
        {"StatusByte 1", 7, "last y value not 100%", Box::Errors},
        {"StatusByte 2", 0, "B1 active", Box::Warnings},
        {"StatusByte 2", 1, "B1 Flow >= limit", Box::Warnings},
        {"StatusByte 2", 2, "B1 Flow < limit", Box::Warnings},
        {"StatusByte 2", 3, "B1 Counter > limit", Box::Warnings},
        {"StatusByte 3", 0, "B2 active", Box::Warnings},
        {"StatusByte 3", 1, "B2 Flow >= limit", Box::Warnings},
        {"StatusByte 3", 2, "B2 Flow < limit", Box::Warnings},
        {"StatusByte 3", 3, "B2 Counter > limit", Box::Warnings},
    };
    profile.hideStatusMapping = true;
    // Selects the branch of OnBnClickedClearErrors that sends 167 without command 38.
    profile.acknowledgeResetOnly = true;
    return profile;
}

// Works on a copy of the standard table. Because the renaming comes first, a change has to name
// the field by its new name: after renaming "StatusByte 0" to "Status 0", the change {"Status 0",
// 3, nullptr} removes the crystal line, while one naming "StatusByte 0" would no longer find it.
// The field and key pointers are kept as they are, so their strings must outlive the result.
std::vector<AdditionalStatusLine>
TestPageProfile::ChangedStatusLines(const std::vector<std::pair<const char*, const char*>>& renamedFields,
                                    const std::vector<AdditionalStatusLine>& changes)
{
    std::vector<AdditionalStatusLine> lines = StandardStatusLines();
    for (AdditionalStatusLine& line : lines)
        for (const auto& [from, to] : renamedFields)
            if (qstrcmp(line.field, from) == 0)
            {
                line.field = to;
                // One renaming per line: without leaving the loop here, the pairs A to B and B to
                // C would carry a line from A on to C, and two names could not be swapped.
                break;
            }
    // Changes apply one after the other, so a later one sees the lines that an earlier one added,
    // replaced or removed.
    for (const AdditionalStatusLine& change : changes)
    {
        // Field and bit together identify a line. The names are compared by content, as equal
        // names may come from different string literals.
        const auto same = [&change](const AdditionalStatusLine& line) {
            return line.bit == change.bit && qstrcmp(line.field, change.field) == 0;
        };
        const auto it = std::find_if(lines.begin(), lines.end(), same);
        // A removal that matches no line has no effect. A replacement keeps the place of the old
        // line, whereas an added line goes to the end and so appears last in its box.
        if (!change.key)
        {
            if (it != lines.end())
                lines.erase(it);
        }
        else if (it != lines.end())
            *it = change;
        else
            lines.push_back(change);
    }
    return lines;
}

CPageTest::CPageTest(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor,
                     TestPageProfile profile)
    : CHartPage(descriptor, module, parent), m_profile(std::move(profile))
{
    // An empty table stands for the standard lines, so a profile cannot ask for a page without any
    // status lines by leaving the table empty.
    if (m_profile.statusLines.empty())
        m_profile.statusLines = TestPageProfile::StandardStatusLines();
    BuildLayout();
    // Command 48 has to be registered as a read command here: RefreshStatus sends what
    // GetReadCommands returns, and UpdateAfterRead looks for 48.
    AddReadEntry(48, 1);
}

CPageTest::~CPageTest() = default;

// Creates the controls, lays them out in two columns and connects them last, because the
// connections find the buttons by the ids given here.
void CPageTest::BuildLayout()
{
    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        // In a dialog, Enter pressed in an edit field would otherwise trigger an auto-default
        // button, and these buttons send commands to the device.
        b->setAutoDefault(false);
        Platform::SetControlId(b, id);
        return b;
    };
    // Sharing one parent makes the two radio buttons exclude each other without a button group.
    // Neither is checked here, and SendFixedCurrentMode treats that like "Aus".
    m_testModeOn = new QRadioButton(QStringLiteral("Ein"), this);
    m_testModeOff = new QRadioButton(QStringLiteral("Aus"), this);
    Platform::SetControlId(m_testModeOn, IDC_TESTMODE_ON);
    Platform::SetControlId(m_testModeOff, IDC_TESTMODE_OFF);
    m_fixStart = new QComboBox(this);
    Platform::SetControlId(m_fixStart, IDC_FIX_START);
    m_4maValue = new QLineEdit(this);
    m_20maValue = new QLineEdit(this);
    Platform::SetControlId(m_4maValue, IDC_4MA_VALUE);
    Platform::SetControlId(m_20maValue, IDC_20MA_VALUE);

    auto* loop = new QGridLayout;
    loop->setColumnStretch(1, 1);
    loop->addWidget(NewLabel(IDC_TESTMODE_LABEL, QStringLiteral("Testbetrieb")), 0, 0);
    auto* mode = new QHBoxLayout;
    mode->addWidget(m_testModeOn);
    mode->addWidget(m_testModeOff);
    mode->addStretch(1);
    loop->addLayout(mode, 0, 1, 1, 2);
    loop->addWidget(NewLabel(IDC_FIX_START_LABEL, QStringLiteral("Vorgabe fester Ausgangswert")), 1, 0);
    loop->addWidget(m_fixStart, 1, 1);
    loop->addWidget(NewLabel(IDC_FIX_START_UNIT, QStringLiteral("mA")), 1, 2);
    // Both trim groups are built alike from this table; m_4maValue and m_20maValue must already
    // exist, as their pointers are copied into it.
    const struct
    {
        int group, label, unit, go;
        const char* title;
        QLineEdit* edit;
    } trims[] = {{IDC_4MA_GROUP, IDC_4MA_LABEL, IDC_4MA_UNIT, IDC_4MA_GO, "Abgleich Nullpunkt 4 mA", m_4maValue},
                 {IDC_20MA_GROUP, IDC_20MA_LABEL, IDC_20MA_UNIT, IDC_20MA_GO, "Abgleich Endwert 20 mA", m_20maValue}};
    // Rows 0 and 1 hold the test mode and the fixed value, so the 4 mA group lands in row 2 and
    // the 20 mA group in row 3.
    int row = 2;
    for (const auto& t : trims)
    {
        QGroupBox* group = NewGroup(t.group, QString::fromUtf8(t.title));
        auto* grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        grid->addWidget(NewLabel(t.label, QStringLiteral("externer Messwert")), 0, 0);
        // The measured current stays readable however narrow the page: "20.00" whole.
        t.edit->setMinimumWidth(t.edit->fontMetrics().horizontalAdvance(QStringLiteral("000.000")) + 8);
        grid->addWidget(t.edit, 0, 1);
        grid->addWidget(NewLabel(t.unit, QStringLiteral("mA")), 0, 2);
        grid->addWidget(button(t.go, QStringLiteral("Ausführen")), 0, 3);
        loop->addWidget(group, row++, 0, 1, 3);
    }

    auto* functions = new QGridLayout;
    functions->addWidget(button(IDC_RESTART, QStringLiteral("Neustart")), 0, 0);
    functions->addWidget(button(IDC_SELFTEST, QStringLiteral("Selbsttest")), 0, 1);
    functions->addWidget(button(IDC_SET_DEFAULTS, QStringLiteral("Setze Default Werte")), 1, 0);
    functions->addWidget(button(IDC_CLEAR_ERRORS, QStringLiteral("Quittiere Fehlermeldungen")), 1, 1);
    functions->addWidget(button(IDC_STATUS_BITMAPPING, QStringLiteral("Statusbitmapping")), 2, 0);

    auto* left = new QVBoxLayout;
    left->addWidget(NewHeading(IDC_LOOP_HEADER, QStringLiteral("Stromschleife 4-20 mA")));
    left->addWidget(NewSeparator(IDC_SEPARATOR_1));
    left->addLayout(loop);
    left->addWidget(NewHeading(IDC_FUNCTIONS_HEADER, QStringLiteral("Funktionen")));
    left->addWidget(NewSeparator(IDC_SEPARATOR_2));
    left->addLayout(functions);
    left->addStretch(1);

    auto* statusHead = new QHBoxLayout;
    statusHead->addWidget(NewHeading(IDC_STATUS_HEADER, QStringLiteral("zusätzlicher Gerätestatus")), 1);
    statusHead->addWidget(button(IDC_REFRESH, QStringLiteral("&Aktualisieren")));
    auto* right = new QVBoxLayout;
    right->addLayout(statusHead);
    right->addWidget(NewSeparator(IDC_SEPARATOR_STATUS));
    // The table holds the addresses of the member pointers because the edits are only created in
    // the loop below, which stores them through these addresses.
    const struct
    {
        int label, box;
        const char* text;
        QPlainTextEdit** edit;
    } boxes[] = {{IDC_INFOS_LABEL, IDC_INFOS, "Infos:", &m_infos},
                 {IDC_WARNINGS_LABEL, IDC_WARNINGS, "Warnungen:", &m_warnings},
                 {IDC_ERRORS_LABEL, IDC_ERRORS, "Fehlermeldungen:", &m_errors}};
    // A family without info bits has no info box, and it takes no room.
    const bool infos = std::any_of(m_profile.statusLines.begin(), m_profile.statusLines.end(),
                                   [](const AdditionalStatusLine& line) { return line.box == AdditionalStatusLine::Infos; });
    for (const auto& b : boxes)
    {
        *b.edit = new QPlainTextEdit(this);
        (*b.edit)->setReadOnly(true);
        Platform::SetControlId(*b.edit, b.box);
        QLabel* label = NewLabel(b.label, QString::fromUtf8(b.text));
        // The info box is created even when it is not needed, since setData and UpdateAfterRead
        // use all three pointers without a check. Only its place in the layout is skipped.
        if (b.box == IDC_INFOS && !infos)
        {
            label->hide();
            (*b.edit)->hide();
            continue;
        }
        right->addWidget(label);
        right->addWidget(*b.edit, 1);
    }

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    page->addLayout(left, 1);
    page->addSpacing(12);
    page->addLayout(right, 1);

    // The signal is clicked and not toggled: changing from "Ein" to "Aus" toggles both radio
    // buttons but clicks one, so command 40 goes out once, and checking a button from code sends
    // nothing.
    const struct
    {
        int id;
        void (CPageTest::*handler)();
    } clicks[] = {{IDC_RESTART, &CPageTest::OnBnClickedRestart},
                  {IDC_SELFTEST, &CPageTest::OnBnClickedSelftest},
                  {IDC_SET_DEFAULTS, &CPageTest::OnBnClickedSetDefaults},
                  {IDC_CLEAR_ERRORS, &CPageTest::OnBnClickedClearErrors},
                  {IDC_TESTMODE_ON, &CPageTest::SendFixedCurrentMode},
                  {IDC_TESTMODE_OFF, &CPageTest::SendFixedCurrentMode},
                  {IDC_4MA_GO, &CPageTest::OnBnClicked4maGo},
                  {IDC_20MA_GO, &CPageTest::OnBnClicked20maGo},
                  {IDC_REFRESH, &CPageTest::OnBnClickedRefresh},
                  {IDC_STATUS_BITMAPPING, &CPageTest::OnBnClickedStatusBitmapping}};
    for (const auto& c : clicks)
        if (auto* b = Platform::FindControl<QAbstractButton>(this, c.id))
            connect(b, &QAbstractButton::clicked, this, c.handler);
    // activated fires only on a choice by the user, so filling the list and setting its index in
    // OnInitDialog does not send a current to the device.
    connect(m_fixStart, &QComboBox::activated, this, &CPageTest::OnCbnSelendokFixStart);
}

bool CPageTest::OnInitDialog()
{
    CHartPage::OnInitDialog();
    m_fixStart->clear();
    // Steps of 1.6 mA, a tenth of the 16 mA span: 4.0 is 0 %, 12.0 is 50 %, 20.0 is 100 % and 21.6
    // is 110 %; 22.0 closes the list outside this step. The item text is also what command 40
    // receives, and asprintf writes it with a decimal point whatever the user's locale.
    for (double current : {4.0, 5.6, 7.2, 8.8, 10.4, 12.0, 13.6, 15.2, 16.8, 18.4, 20.0, 21.6, 22.0})
        m_fixStart->addItem(QString::asprintf("%.01f", current));
    m_fixStart->setCurrentIndex(0);
    m_4maValue->setText(QString::asprintf("%.01f", 4.0));
    m_20maValue->setText(QString::asprintf("%.01f", 20.0));
    if (m_profile.hideStatusMapping)
        ShowControls({IDC_STATUS_BITMAPPING}, false);
    const bool infos = std::any_of(m_profile.statusLines.begin(), m_profile.statusLines.end(),
                                   [](const AdditionalStatusLine& line) { return line.box == AdditionalStatusLine::Infos; });
    // Without info lines this pair has no place in the layout, so it must stay hidden; if shown,
    // it would lie over other controls.
    if (!infos)
        ShowControls({IDC_INFOS_LABEL, IDC_INFOS}, false);
    return true;
}

void CPageTest::MapCommandFields() {}

// The read-only state is set after the base class has run, so that it holds whatever the base
// class does to the controls. The result is the base class's.
int CPageTest::setData()
{
    const int result = CHartPage::setData();
    // The status boxes only show what the device reports.
    for (QPlainTextEdit* box : {m_infos, m_warnings, m_errors})
        box->setReadOnly(true);
    return result;
}

// Rebuilds all three boxes from the last answer to command 48. The texts are indexed by
// AdditionalStatusLine::Box, so the array of boxes at the end must keep the order Infos, Warnings,
// Errors. Without a status command or a driver the boxes are emptied, leaving no lines of an
// earlier reading.
void CPageTest::UpdateAfterRead()
{
    QString texts[3];
    CHartCommand* status = FindCommand(48, TRUE);
    CHartDriver* driver = GetDriver();
    // Success is only told from a status the device has answered.
    bool answered = false;
    if (status && status->number == 48 && driver)
    {
        answered = !status->HasError();
        // A communication or device error stands at the top of the error box, set off by a blank
        // line. It also keeps the error text from being empty and so suppresses the success
        // message.
        if (!status->GetErrorText().isEmpty())
            texts[AdditionalStatusLine::Errors] = status->GetErrorText() + QStringLiteral("\r\n\r\n");
        for (const AdditionalStatusLine& line : m_profile.statusLines)
        {
            BYTE value = 0;
            // Bit 0 is the lowest: a byte of 0x21 matches the masks 1 and 32 and yields the lines
            // of bits 0 and 5. A field that the command does not deliver makes GetInt8 fail, and
            // its line is left out.
            const int mask = 1 << line.bit;
            if (status->GetInt8(QLatin1String(line.field), &value) && (value & mask) == mask)
                texts[line.box] += driver->GetMessageText(QString::fromUtf8(line.key)) + QStringLiteral("\r\n");
        }
    }
    // Info lines do not count against success, so the message can stand in the warnings box while
    // the info box lists active outputs.
    if (answered && texts[AdditionalStatusLine::Errors].isEmpty() && texts[AdditionalStatusLine::Warnings].isEmpty())
        texts[AdditionalStatusLine::Warnings] = HartText(GetHartTextIds().testOk);
    QPlainTextEdit* boxes[3] = {m_infos, m_warnings, m_errors};
    for (int i = 0; i < 3; ++i)
        boxes[i]->setPlainText(QString(texts[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CPageTest::RefreshStatus()
{
    if (!m_module || !GetDriver())
        return;
    CHartPage::UpdateBeforeRead();
    std::vector<CHartCommand*> commands;
    for (CHartCommand* command : GetReadCommands())
        if (command)
            commands.push_back(command);
    // The result is not evaluated here: UpdateAfterRead runs in either case and puts the error
    // text of command 48 into the error box.
    CHartButtonCommand::Run(m_module, commands);
    UpdateAfterRead();
}

void CPageTest::SendFixedCurrentMode()
{
    // A level of 0 tells the device to leave fixed-current mode, so the same command ends the
    // test. The text of the list entry is sent unchanged, for example "12.0".
    const QString level = m_testModeOn->isChecked() ? m_fixStart->currentText() : QString::asprintf("%f", 0.0);
    CHartButtonCommand::Send(m_module, 40, {{QStringLiteral("Fixed PV Current Level"), level}}, this);
}

void CPageTest::OnCbnSelendokFixStart()
{
    // With test mode off the choice just stays in the list; clicking "Ein" later sends it.
    if (m_testModeOn->isChecked())
        SendFixedCurrentMode();
}

// Shared by both trims; number is the command and edit holds the current read from the external
// meter. Nothing here moves the loop to the trim point, so the fixed output has to be set to it
// beforehand.
void CPageTest::SendTrim(int number, QLineEdit* edit)
{
    // A trim with nothing measured would set the converter to 0.0 mA.
    QString text = edit->text().trimmed();
    // Either decimal sign is accepted: "4,02" becomes "4.02", which the C locale reads the same on
    // every system. Text with both signs, such as "1,000.5", turns into "1.000.5" and is refused.
    // The converted text is sent, not the one in the field.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool isNumber = false;
    QLocale::c().toDouble(text, &isNumber);
    if (!isNumber)
    {
        const HartTextIds& ids = GetHartTextIds();
        XMessageBox(this, HartText(ids.invalidCurrent), HartText(ids.error), MB_OK | MB_ICONERROR);
        edit->setFocus();
        return;
    }
    CHartButtonCommand::Send(m_module, number, {{QStringLiteral("Current Level"), text}}, this);
}

void CPageTest::OnBnClicked4maGo() { SendTrim(45, m_4maValue); }

void CPageTest::OnBnClicked20maGo() { SendTrim(46, m_20maValue); }

void CPageTest::OnBnClickedRestart() { CHartButtonCommand::Send(m_module, 42, {}, this); }

// Prepares and runs the command itself instead of using Send, so that the status is read again
// after a failure too. The findings of the test show up in the boxes through command 48.
void CPageTest::OnBnClickedSelftest()
{
    CHartCommand command;
    if (!CHartButtonCommand::Prepare(m_module, 41, command, this))
        return;
    if (CHartButtonCommand::Run(m_module, {&command}) != 0)
        CHartButtonCommand::ShowError(command.GetErrorText(), this);
    RefreshStatus();
}

void CPageTest::OnBnClickedSetDefaults()
{
    // The defaults replace values in the device, so everything is read again, but only once the
    // command has succeeded.
    if (CHartButtonCommand::Send(m_module, 138, {}, this))
        m_module->ReadAll(this);
}

void CPageTest::OnBnClickedClearErrors()
{
    if (m_profile.acknowledgeResetOnly)
    {
        // The reset alone; its failure is shown, and the status is read again either way.
        CHartCommand reset;
        if (!CHartButtonCommand::Prepare(m_module, 167, reset, this))
            return;
        if (CHartButtonCommand::Run(m_module, {&reset}) != 0)
            CHartButtonCommand::ShowError(reset.GetErrorText(), this);
        RefreshStatus();
        return;
    }
    CHartCommand reset;
    CHartCommand acknowledge;
    // Both commands are prepared before either is sent; if 38 cannot be prepared, the errors are
    // not reset by 167 alone.
    if (!CHartButtonCommand::Prepare(m_module, 167, reset, this) ||
        !CHartButtonCommand::Prepare(m_module, 38, acknowledge, this))
        return;
    // A command 38 with the device's change counter (HART 7) needs the counter of command 0 first;
    // the HART 5 command carries no data.
    HartCommandField counterField;
    const QString counterName = QStringLiteral("Configuration Change Counter");
    // The lookup only tells whether this family's command 38 has the counter field; the field
    // information itself is not used further.
    if (acknowledge.GetFieldInfo(counterName, counterField))
    {
        CHartCommand identity;
        // When the identity cannot be read, nothing has been sent to reset the errors yet, so
        // returning leaves them as they were.
        if (!CHartButtonCommand::Send(m_module, 0, {}, this, &identity))
            return;
        WORD counter = 0;
        identity.GetInt16(counterName, &counter);
        // The device gets back the counter it has just reported: if command 0 gives 7, command 38
        // carries 7. A HART 7 device resets the flag only when the two agree, so that a change
        // made in between is not lost.
        acknowledge.SetInt16(counterName, counter, TRUE);
    }
    // Runs 167 before 38. If both report an error, the texts are joined with a blank line between
    // them; if only 38 does, its text stands alone.
    if (CHartButtonCommand::Run(m_module, {&reset, &acknowledge}) != 0)
    {
        QString text = reset.GetErrorText();
        if (!acknowledge.GetErrorText().isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + acknowledge.GetErrorText();
        CHartButtonCommand::ShowError(text, this);
    }
    RefreshStatus();
}

void CPageTest::OnBnClickedRefresh()
{
    // RefreshStatus returns silently without a module, so the button checks for one first.
    if (!CHartButtonCommand::CheckModule(m_module, this))
        return;
    RefreshStatus();
}

void CPageTest::OnBnClickedStatusBitmapping()
{
    // Calling an empty std::function would throw, so the dialog function is tested together with
    // the module and the driver.
    if (m_module && GetDriver() && m_profile.statusMapping)
        m_profile.statusMapping(this, m_module);
}
