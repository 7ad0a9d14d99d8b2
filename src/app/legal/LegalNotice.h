#pragma once
// The legal notice: a dialog with the licence terms in eight languages (the English text binds)
// and the data credits. It opens from the footer and the About panel, on the tab of the interface
// language, scrolled to the top; its close button, a press beside the card and Escape close it.

#include <QString>

namespace ui {
class Shell;
}

namespace app {

class LegalNotice
{
  public:
    void attach(ui::Shell& shell) { m_shell = &shell; }

    void openLicense();
    // Opens the licence when it was asked for (--license, a link's #license); says whether.
    bool openLicenseIf(bool asked);
    // Only when open.
    void closeLicense();
    bool isOpen() const;
    // The dialog just opened (from any control): the tab of the interface language, at the top.
    void prepare();

  private:
    ui::Shell* m_shell = nullptr;
};

// The dialog's open state from the panels.
void wireLegalNotice(ui::Shell& shell, LegalNotice& notice);

} // namespace app
