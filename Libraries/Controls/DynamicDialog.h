// A dialog whose template is built in memory: the header fields and the controls are described
// with the Add... operations (or read from an XML description), BuildTemplate writes the extended
// dialog template, and the dialog is created from it, modal or modeless.
#pragma once

#include "DialogTemplate.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>

class TiXmlElement;

// One control of a dynamic dialog.
struct DynamicDialogItem
{
    uint16_t id = 0xFFFF;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    uint32_t helpId = 0;
    QString className;
    QString title;

    // Back to a freshly cleared record.
    void Clear() { *this = DynamicDialogItem(); }
    friend bool operator==(const DynamicDialogItem&, const DynamicDialogItem&) = default;
};

// The header of a template as it was written.
struct DynamicDialogHeader
{
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    QString className;
    QString title;
    bool hasFont = false;
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    uint8_t italic = 0;
    uint8_t charSet = 0;
    QString typeface;
};

class CDynamicDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CDynamicDialog(QWidget* parent = nullptr);
    ~CDynamicDialog() override;

    // The built template, or null when one is already built.
    const uint8_t* BuildTemplate();
    void FreeTemplate();
    // The built template's bytes (empty when none is built).
    const QByteArray& GetTemplate() const { return m_hTemplate; }
    bool HasTemplate() const { return !m_hTemplate.isEmpty(); }
    // Exact size of the template that BuildTemplate would write now.
    int GetTemplateSize() const;
    // Clears the header and the items (a built template stays).
    void Reset();

    int AddItem(const QString& className, const QRect& rect, uint16_t id, const QString& title, uint32_t style,
                uint32_t exStyle = 0);
    int AddButton(const QRect& rect, uint16_t id, const QString& title, uint32_t style = 0, uint32_t exStyle = 0);
    int AddDefButton(const QRect& rect, uint16_t id, const QString& title, uint32_t style = 0, uint32_t exStyle = 0);
    int AddStatic(const QRect& rect, uint16_t id, const QString& title, uint32_t style = 0, uint32_t exStyle = 0);
    int AddCheckBox(const QRect& rect, uint16_t id, const QString& title, uint32_t style = 0, uint32_t exStyle = 0);
    int AddEdit(const QRect& rect, uint16_t id, const QString& title, uint32_t style = 0, uint32_t exStyle = 0);
    int AddComboBox(const QRect& rect, uint16_t id, const QString& title, uint32_t style = 0, uint32_t exStyle = 0);

    // Builds the template and creates the dialog from it: prepared for DoModal when modal is set,
    // otherwise created modeless. False when no template could be built or created.
    bool CreateFromTemplate(bool modal);
    // Prepares a modal run from a template; DoModal then creates the window and runs it.
    bool InitModalIndirect(const QByteArray& dialogTemplate, QWidget* parent);
    // Creates the dialog modeless from a template (shown when its style has WS_VISIBLE).
    bool CreateIndirect(const QByteArray& dialogTemplate, QWidget* parent);
    // Runs the prepared modal dialog; the result of EndDialog, or -1 when nothing was prepared or
    // the window could not be created.
    int DoModal();
    // Ends the dialog with a result.
    void EndDialog(int result) { done(result); }
    // Enter and the OK button end the dialog with IDOK, Escape and Cancel with IDCANCEL.
    void accept() override { done(1); }
    void reject() override { done(2); }
    // True while the dialog's window (its controls) exists.
    bool IsWindowCreated() const { return m_bWindowCreated; }
    // Removes the window's controls and hides it.
    void DestroyWindow();

    // Reads the description from an XML text whose first "dialog" element describes the dialog.
    int LoadTemplateXml(const QString& xml);
    int ReadDialogElement(const TiXmlElement* element);
    static uint32_t ParseStyle(const QString& text);
    static uint32_t ParseExStyle(const QString& text);

    // Reads a template back; false when it is not a complete extended dialog template.
    static bool ParseTemplate(const QByteArray& dialogTemplate, DynamicDialogHeader& header,
                              QList<DynamicDialogItem>& items);
    // Creates the controls of a template in a dialog (caption, font, size and every control with
    // its id, in dialog units of the template's font); false when the template does not parse.
    static bool CreateControlsFromTemplate(QDialog* dialog, const QByteArray& dialogTemplate);

    uint32_t m_dwStyle = 0;
    uint32_t m_dwExStyle = 0;
    int16_t m_x = 0;
    int16_t m_y = 0;
    int16_t m_cx = 0;
    int16_t m_cy = 0;
    uint32_t m_dwHelpId = 0;
    uint32_t m_dwMenuId = 0;
    QString m_strClass;
    QString m_strTitle;
    uint16_t m_wPointSize = 0;
    uint16_t m_wWeight = 0;
    uint8_t m_bItalic = 0;
    uint8_t m_bCharSet = 0;
    QString m_strTypeface;
    QList<DynamicDialogItem> m_items;
    QWidget* m_pParent = nullptr;

protected:
    // A push button of the dialog was pressed: OK and Cancel end the dialog; derived dialogs
    // handle their own ids.
    virtual void OnCommand(int id);
    // Runs after the controls were created from the template.
    virtual bool OnInitDialog();

private:
    bool CreateWindowFromTemplate(const QByteArray& dialogTemplate);

    QByteArray m_hTemplate;
    QByteArray m_modalTemplate;
    // Read by workers that post to the dialog.
    std::atomic<bool> m_bWindowCreated{false};
};
