/*
 * Gathers failed commands and shows them in a modal dialog whose layout is built anew by each
 * Show. Records and both counts have to be set before Show, because OnInitDialog writes the counts
 * into the message once. The Details button goes through OnCommand to OnDetails, which fills the
 * tree from the records. The error count is set separately from the list, so it can exceed the
 * number of records when AddError drops equal ones.
 */
#include "HartErrorDialog.h"

#include "ControlId.h"
#include "DialogTemplate.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace WinStyle;

namespace
{
const char* const kTreeClass = "SysTreeView32";

void RegisterTreeClass()
{
    // The static initialiser runs once per process, at the first construction, so the tree class
    // is known before a template names it.
    static const bool registered = [] {
        Controls::RegisterControlClass(QLatin1String(kTreeClass), [](uint32_t, const QString&, QWidget* parent) {
            auto* tree = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            return tree;
        });
        return true;
    }();
    (void)registered;
}
} // namespace

CHartErrorDialog::CHartErrorDialog(QWidget* parent) : CDynamicDialog(parent) { RegisterTreeClass(); }

CHartErrorDialog::~CHartErrorDialog() = default;

void CHartErrorDialog::AddError(const QString& group, const QString& subject, const QString& error)
{
    const Error record{group, subject, error};
    // Equality covers all three fields, so the same error under another page or subject is kept as
    // its own record.
    if (std::find(m_errors.begin(), m_errors.end(), record) == m_errors.end())
        m_errors.push_back(record);
}

int CHartErrorDialog::Show(QWidget* parent)
{
    Reset();
    m_pParent = parent;
    m_dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    m_x = 0;
    m_y = 0;
    m_cx = 300;
    m_cy = 60;
    m_strTitle = QStringLiteral("Kommunikationsfehler");
    AddStatic(DialogRect(5, 5, 295, 35), IDC_TEXT,
              QStringLiteral("Von [COMMANDS] HART\u00AE-Befehlen sind [ERRORS] fehlgeschlagen.\n"
                             "Details finden Sie auf den einzelnen Registerkarten."),
              WS_CHILD | WS_VISIBLE);
    // Starts without WS_VISIBLE and with its bottom edge (36) above its top (40), so it takes no
    // room until OnDetails sizes and shows it.
    AddItem(QLatin1String(kTreeClass), DialogRect(5, 40, 295, 36), IDC_TREE, QString(), WS_CHILD | WS_BORDER);
    // OnDetails finds this button again by its id 1, so the two must agree.
    AddDefButton(DialogRect(250, 41, 295, 55), 1, QStringLiteral("Schliessen"), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    AddButton(DialogRect(5, 41, 50, 55), IDC_DETAILS, QStringLiteral("Details"), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    if (!CreateFromTemplate(true))
        return -1;
    return DoModal();
}

bool CHartErrorDialog::OnInitDialog()
{
    // Translation comes before the counts are filled in: a translated text has to bring the
    // placeholders [ERRORS] and [COMMANDS] along, and translating later could overwrite the
    // numbers.
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_HART_ERROR_DLG, this);
    if (auto* text = Platform::FindControl<QLabel>(this, IDC_TEXT))
    {
        QString message = text->text();
        message.replace(QLatin1String("[ERRORS]"), QString::number(m_errorCount));
        message.replace(QLatin1String("[COMMANDS]"), QString::number(m_commandCount));
        text->setText(message);
    }
    return true;
}

void CHartErrorDialog::OnCommand(int id)
{
    if (id == IDC_DETAILS)
        OnDetails();
    else
        CDynamicDialog::OnCommand(id);
}

void CHartErrorDialog::OnDetails()
{
    auto* tree = Platform::FindControl<QTreeWidget>(this, IDC_TREE);
    auto* details = Platform::FindControl<QWidget>(this, IDC_DETAILS);
    auto* close = Platform::FindControl<QWidget>(this, 1);
    // The button is hidden at the end, so a second call stops here instead of adding the records
    // again and growing the dialog twice.
    if (!tree || !details || !close || !details->isVisible())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString previousGroup;
    QTreeWidgetItem* groupItem = nullptr;
    for (const Error& record : m_errors)
    {
        // Only consecutive records of one page share a group item.
        if (!groupItem || record.group != previousGroup)
        {
            // A new page closes the group before it and adds a blank spacer row. Records of pages
            // A, A, B, A therefore give three groups, the last one A again.
            if (groupItem)
            {
                groupItem->setExpanded(true);
                tree->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral(" "))));
            }
            groupItem = new QTreeWidgetItem(QStringList(record.group));
            // The group joins the tree before it gets children, because setExpanded does nothing
            // for an item that belongs to no tree.
            tree->addTopLevelItem(groupItem);
            previousGroup = record.group;
        }
        auto* subject = new QTreeWidgetItem(groupItem, QStringList(record.subject));
        new QTreeWidgetItem(subject, QStringList(record.error));
        subject->setExpanded(true);
    }
    if (groupItem)
        groupItem->setExpanded(true);
    if (tree->topLevelItemCount() > 0)
        tree->scrollToItem(tree->topLevelItem(0));
    QApplication::restoreOverrideCursor();

    close->move(close->x(), close->y() + DetailsHeight);
    // A negative height counts as 0, so the tree gets at least DetailsHeight. The close button and
    // the dialog's lower edge move by the same amount and keep their distance.
    tree->resize(tree->width(), std::max(0, tree->height()) + DetailsHeight);
    details->hide();
    tree->show();
    resize(width(), height() + DetailsHeight);
}
