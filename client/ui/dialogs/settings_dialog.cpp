// Windows 8 and 9: gadgets, pages and the trigger list.
#include "dialogs/settings_dialog.h"

#include "layer/images.h"
#include "layer/program_font.h"
#include "layer/ui_ids.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace korvane::ui::dialogs {
namespace {

// Window size in window units. The tree and the page book are each 40 units shorter than the
// window, 350 - 40 = 310, which leaves room for OK and Cancel.
constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 350;
constexpr int kPanelWidth = 440;
constexpr int kPanelHeight = kWindowHeight - 40;
// Space around the page title text, in DIPs, used both for the height and for the text offset.
constexpr int kTitlePadding = 5;
// Tree icons of the five pages (embedded images), and the tree's indent in window units.
constexpr int kPageImages[SettingsDialog::kPageCount] = {12, 23, 21, 22, 15};
// The indent is in window units and is converted with FromDIP.
constexpr int kTreeIndent = 28;
// Tree icons are 16 pixels square.
constexpr int kTreeImageSize = 16;
const char *const kPageTitles[SettingsDialog::kPageCount] = {"General", "Connection", "Appearance", "Logging",
                                                             "Trigger"};

// The page titles' gradient: from this colour opaque to the same colour at alpha 50.
const wxColour kTitleColour(224, 230, 233);
// End alpha out of 255, used by the blend in PageTitle::onPaint.
constexpr int kTitleEndAlpha = 50;

// A full-width page title on a left-to-right gradient.
class PageTitle : public wxWindow {
public:
  // Paint-style background is needed for wxAutoBufferedPaintDC. The height is the text height plus
  // padding on both sides; for example, text 15 px high with padding 5 gives 25. The width is the
  // parent's client width at creation, so the parent must already be sized.
  PageTitle(wxWindow *parent, const wxString &text) : wxWindow(parent, wxID_ANY), m_text(text) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(programFont0());
    const int height = GetTextExtent(text).y + 2 * FromDIP(kTitlePadding);
    SetSize(0, 0, parent->GetClientSize().x, height);
    Bind(wxEVT_PAINT, &PageTitle::onPaint, this);
  }

private:
  void onPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour back = GetParent()->GetBackgroundColour();
    // The end colour is the title colour at alpha 50 laid over the page.
    const auto blend = [&](unsigned char c, unsigned char b) {
      return static_cast<unsigned char>((c * kTitleEndAlpha + b * (255 - kTitleEndAlpha)) / 255);
    };
    const wxColour end(blend(kTitleColour.Red(), back.Red()), blend(kTitleColour.Green(), back.Green()),
                       blend(kTitleColour.Blue(), back.Blue()));
    // The gradient runs from the opaque title colour at the left to the blended colour at the
    // right.
    dc.GradientFillLinear(GetClientRect(), kTitleColour, end, wxEAST);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    const int pad = FromDIP(kTitlePadding);
    dc.DrawText(m_text, pad, pad);
  }
  wxString m_text;
};

// Text that does not parse reads as 0. The long is then narrowed to int.
int numberOf(const wxTextCtrl *field) {
  long value = 0;
  return field->GetValue().ToLong(&value) ? static_cast<int>(value) : 0;
}

// A framed box placed in window units; it has no gadget number.
wxStaticBox *addFrame(wxWindow *parent, const std::string &text, Place p) {
  return new wxStaticBox(parent, wxID_ANY, fromUtf8(text), unitPoint(parent, p.x, p.y),
                         unitSize(parent, p.width, p.height));
}

} // namespace

// Page i of the book pairs with tree item i and icon kPageImages[i]; showSelectedPage relies on
// this.
SettingsDialog::SettingsDialog(wxWindow *owner, const dialogs_logic::SettingsForm &form, const std::string &dataFolder)
    : NumberedDialog(owner, kSettingsWindow, "Settings", {kWindowWidth, kWindowHeight}) {
  // Created in reading order, which is the tab order: tree, page, OK, Cancel.
  m_tree = new wxTreeCtrl(this, gadgetId(kSettingsTree), unitPoint(this, 5, 5), unitSize(this, 145, kPanelHeight),
                          wxTR_HIDE_ROOT | wxTR_NO_BUTTONS | wxTR_NO_LINES | wxTR_SINGLE | wxTR_FULL_ROW_HIGHLIGHT);
  // A masked image list with room for the five page icons.
  auto *images = new wxImageList(kTreeImageSize, kTreeImageSize, true, kPageCount);
  for (int image : kPageImages) {
    wxImage picture = programImage(image).ConvertToImage();
    // Only the width is checked; an icon of another width is scaled to 16x16.
    if (picture.GetWidth() != kTreeImageSize) picture.Rescale(kTreeImageSize, kTreeImageSize, wxIMAGE_QUALITY_HIGH);
    images->Add(wxBitmap(picture));
  }
  // AssignImageList gives the tree ownership of the image list.
  m_tree->AssignImageList(images);
  m_tree->SetIndent(FromDIP(kTreeIndent));
  // The pages sit under a hidden root, so the indent already sets them off from the edge; the
  // default spacing on top of it would push "Appearance" past the tree's width.
  m_tree->SetSpacing(0);
  const wxTreeItemId root = m_tree->AddRoot("Settings");
  // Each item's image index equals its page index, and m_treeItems keeps the items in page order.
  for (int i = 0; i < kPageCount; ++i) m_treeItems.push_back(m_tree->AppendItem(root, kPageTitles[i], i));

  // The book shows one page at a time and sits right of the tree.
  m_book = new wxSimplebook(this, gadgetId(kSettingsPanel), unitPoint(this, 155, 5),
                            unitSize(this, kPanelWidth, kPanelHeight));
  // The build order must follow kPageTitles, because the book numbers pages in the order they are
  // added.
  buildGeneral(form, dataFolder);
  buildConnection(form);
  buildAppearance(form);
  buildLogging(form);
  buildTrigger(form);

  addButton(this, kSettingsOk, "OK", {165, kWindowHeight - 30, 100, 25});
  addButton(this, kSettingsCancel, "Cancel", {275, kWindowHeight - 30, 100, 25});

  // The first tree item and the first page are selected together. ChangeSelection switches the
  // page without raising page-change events.
  m_tree->SelectItem(m_treeItems[0]);
  m_book->ChangeSelection(0);
  m_tree->SetFocus();
}

// The page is sized to the book before its title is created, because PageTitle takes its width
// from the page. The title is the page's first child, which buildConnection relies on.
wxWindow *SettingsDialog::addPage(const std::string &title) {
  auto *page = new wxPanel(m_book, wxID_ANY);
  m_book->AddPage(page, fromUtf8(title));
  page->SetSize(m_book->GetClientSize());
  new PageTitle(page, fromUtf8(title));
  return page;
}

void SettingsDialog::buildGeneral(const dialogs_logic::SettingsForm &f, const std::string &dataFolder) {
  wxWindow *page = addPage(kPageTitles[0]);
  const wxStaticText *adminLabel = addLabel(page, -1, "Administrator Name:", {10, 40, 120, 20});
  m_adminName = addField(page, kSettingsAdminName, {130, 38, 200, 20});
  keepRightOf(adminLabel, m_adminName);
  m_adminName->ChangeValue(fromUtf8(f.adminName));
  addFrame(page, "Database", {10, 70, kPanelWidth - 20, 90});
  m_databaseEnable = addCheckBox(page, kSettingsDatabaseEnable, "Enable Database", {30, 90, 120, 20});
  m_databaseEnable->SetValue(f.databaseEnable);
  const wxStaticText *pathLabel = addLabel(page, -1, "Database File Path:", {30, 120, 110, 20});
  // A read-only field with no gadget number that only shows the data folder. form() does not read
  // it back.
  wxTextCtrl *path = addField(page, -1, {140, 120, 275, 20}, wxTE_READONLY);
  keepRightOf(pathLabel, path);
  path->ChangeValue(fromUtf8(dataFolder));
  m_checkForUpdates =
      addCheckBox(page, kSettingsCheckForUpdates, "Automatically Check for Updates", {10, 170, 200, 20});
  m_checkForUpdates->SetValue(f.checkForUpdates);
}

void SettingsDialog::buildConnection(const dialogs_logic::SettingsForm &f) {
  wxWindow *page = addPage(kPageTitles[1]);
  const wxStaticText *moduleLabel = addLabel(page, -1, "Network Module:", {10, 40, 100, 20});
  m_networkModule = addChoice(page, kSettingsNetworkModule, {110, 38, 150, 20}, {"prenolt.network", "standard"});
  keepRightOf(moduleLabel, m_networkModule);
  // The drop-down list grows up and down from its row: keep it below the page's title.
  const int titleBottom = page->GetChildren().front()->GetRect().GetBottom();
  if (const int overlap = titleBottom + FromDIP(2) - m_networkModule->GetPosition().y + 1; overlap > 0)
    m_networkModule->Move(m_networkModule->GetPosition() + wxPoint(0, overlap));
  // The stored index picks one of the two listed modules.
  m_networkModule->SetSelection(f.networkModuleIndex);
  addFrame(page, "Auto Refresh", {10, 70, kPanelWidth - 20, 90});
  m_autoRefreshEnable = addCheckBox(page, kSettingsAutoRefreshEnable, "Enable Auto Refresh", {30, 90, 150, 20});
  m_autoRefreshEnable->SetValue(f.autoRefreshEnable);
  const wxStaticText *refreshLabel = addLabel(page, -1, "Auto Refresh Time (s):", {30, 120, 120, 20});
  // The refresh time is bounded by kAutoRefreshTimeMin and kAutoRefreshTimeMax; the reconnect
  // delay below uses its own bounds.
  m_autoRefreshTime = addSpin(page, kSettingsAutoRefreshTime, {155, 120, 50, 20}, refreshLabel, f.autoRefreshTime,
                              dialogs_logic::kAutoRefreshTimeMin, dialogs_logic::kAutoRefreshTimeMax);
  const wxStaticText *delayLabel = addLabel(page, -1, "Reconnect Delay (s):", {10, 170, 120, 20});
  m_reConnectDelay = addSpin(page, kSettingsReConnectDelay, {125, 170, 50, 20}, delayLabel, f.reConnectDelay,
                             dialogs_logic::kReConnectDelayMin, dialogs_logic::kReConnectDelayMax);
}

// A read-only number field with spin arrows beside it. Only the arrows change the number, within
// min..max, and form() reads the number back with numberOf.
wxTextCtrl *SettingsDialog::addSpin(wxWindow *page, int number, Place p, const wxWindow *label, int value, int min,
                                    int max) {
  wxTextCtrl *text = addField(page, number, p, wxTE_READONLY | wxTE_RIGHT);
  keepRightOf(label, text);
  text->ChangeValue(std::to_string(value));
  // The arrows sit right of the number at the size the toolkit draws them.
  auto *arrows = new wxSpinButton(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  const wxRect r = text->GetRect();
  // The arrows sit 4 DIP right of the field, centred on it. A 20 px field with 24 px arrows puts
  // them 2 px above the field's top.
  arrows->Move(r.GetRight() + FromDIP(4), r.y + (r.height - arrows->GetSize().y) / 2);
  arrows->SetRange(min, max);
  arrows->SetValue(value);
  // Each spin writes the new position into the field. ChangeValue raises no text event.
  arrows->Bind(wxEVT_SPIN, [text](wxSpinEvent &event) { text->ChangeValue(std::to_string(event.GetPosition())); });
  return text;
}

void SettingsDialog::buildAppearance(const dialogs_logic::SettingsForm &f) {
  wxWindow *page = addPage(kPageTitles[2]);
  addFrame(page, "View Mode", {10, 40, kPanelWidth - 20, 60});
  m_vertical = addOption(page, kSettingsVerticalView, "Use Vertical View Mode", {30, 60, 150, 20}, true);
  m_horizontal = addOption(page, kSettingsHorizontalView, "Use Horizontal View Mode", {190, 60, 170, 20}, false);
  keepRightOf(m_vertical, m_horizontal);
  (f.splitterVertical ? m_vertical : m_horizontal)->SetValue(true);
  m_enableGrid = addCheckBox(page, kSettingsEnableGrid, "Enable Grid", {10, 110, 100, 20});
  m_enableGrid->SetValue(f.enableGrid);
  m_showPlayerId = addCheckBox(page, kSettingsShowPlayerId, "Show Player ID", {10, 140, 100, 20});
  m_showPlayerId->SetValue(f.showPlayerId);
}

void SettingsDialog::buildLogging(const dialogs_logic::SettingsForm &f) {
  wxWindow *page = addPage(kPageTitles[3]);
  m_logEnable = addCheckBox(page, kSettingsEnableLogging, "Enable Logging", {10, 40, 100, 20});
  m_logEnable->SetValue(f.logEnable);
  // One row per logging field: label, field and button gadget numbers, y position, source value
  // and the member to fill.
  struct Row {
    const char *label;
    int field, button, y;
    const std::string *value;
    wxTextCtrl **target;
  };
  const Row rows[] = {
      {"Path:", kSettingsLogPath, kSettingsLogPathButton, 68, &f.logPath, &m_logPath},
      {"File Pattern:", kSettingsFileMask, kSettingsFileMaskButton, 98, &f.fileMask, &m_fileMask},
      {"Date Pattern:", kSettingsDateMask, kSettingsDateMaskButton, 128, &f.dateMask, &m_dateMask},
      {"Time Pattern:", kSettingsTimeMask, kSettingsTimeMaskButton, 158, &f.timeMask, &m_timeMask},
  };
  for (const Row &r : rows) {
    // The label sits 2 units lower than its field so its text lines up with the field text.
    addText(page, -1, r.label, {10, r.y + 2, 80, 20}, wxALIGN_RIGHT);
    *r.target = addField(page, r.field, {95, r.y, 300, 20});
    (*r.target)->ChangeValue(fromUtf8(*r.value));
    addButton(page, r.button, "...", {405, r.y, 25, 20});
  }
}

void SettingsDialog::buildTrigger(const dialogs_logic::SettingsForm &f) {
  wxWindow *page = addPage(kPageTitles[4]);
  // The list fills the panel height minus 85: 310 - 85 = 225. The buttons then go at 40 + 225 + 10
  // = 275.
  const int listHeight = kPanelHeight - 85;
  m_triggerList = new wxListCtrl(page, gadgetId(kSettingsTriggerList), unitPoint(page, 10, 40),
                                 unitSize(page, kPanelWidth - 20, listHeight),
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  const std::pair<const char *, int> columns[] = {
      {"Type", 50}, {"Pattern", 100}, {"Call URL", 100}, {"Play Sound", 100}, {"Run Script", 200}};
  // Five columns, in the same order as the five texts setRow writes.
  for (int i = 0; i < 5; ++i)
    m_triggerList->InsertColumn(i, columns[i].first, wxLIST_FORMAT_LEFT, FromDIP(columns[i].second));
  const int buttonsY = 40 + listHeight + 10;
  addButton(page, kSettingsTriggerAdd, "Add New", {10, buttonsY, 100, 25});
  addButton(page, kSettingsTriggerEdit, "Edit", {120, buttonsY, 100, 25});
  addButton(page, kSettingsTriggerRemove, "Remove", {230, buttonsY, 100, 25});
  // addTrigger keeps list rows and m_triggers in step, so row i is always trigger i.
  for (const config::TriggerRow &row : f.triggers) addTrigger(row);
}

// Reads every gadget back into a form. splitterVertical comes from the vertical option alone, and
// the triggers are copied from m_triggers, not from the list.
dialogs_logic::SettingsForm SettingsDialog::form() const {
  dialogs_logic::SettingsForm f;
  f.adminName = textOf(m_adminName);
  f.databaseEnable = m_databaseEnable->GetValue();
  f.checkForUpdates = m_checkForUpdates->GetValue();
  f.networkModuleIndex = m_networkModule->GetSelection();
  f.autoRefreshEnable = m_autoRefreshEnable->GetValue();
  f.autoRefreshTime = numberOf(m_autoRefreshTime);
  f.reConnectDelay = numberOf(m_reConnectDelay);
  f.splitterVertical = m_vertical->GetValue();
  f.enableGrid = m_enableGrid->GetValue();
  f.showPlayerId = m_showPlayerId->GetValue();
  f.logEnable = m_logEnable->GetValue();
  f.logPath = textOf(m_logPath);
  f.fileMask = textOf(m_fileMask);
  f.dateMask = textOf(m_dateMask);
  f.timeMask = textOf(m_timeMask);
  f.triggers = m_triggers;
  return f;
}

// Matches the selected tree item against m_treeItems. If no item matches, for example nothing is
// selected, the shown page stays as it was.
void SettingsDialog::showSelectedPage() {
  const wxTreeItemId selected = m_tree->GetSelection();
  for (size_t i = 0; i < m_treeItems.size(); ++i) {
    if (m_treeItems[i] == selected) m_book->ChangeSelection(i);
  }
}

int SettingsDialog::shownPage() const { return m_book->GetSelection(); }

// A selected row at or past m_triggers.size() gives nullopt, as does no selection.
std::optional<size_t> SettingsDialog::selectedTrigger() const {
  const long row = m_triggerList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0 || static_cast<size_t>(row) >= m_triggers.size()) return std::nullopt;
  return static_cast<size_t>(row);
}

// Columns are filled in the order type, pattern, call, sound, script.
void SettingsDialog::setRow(long row, const config::TriggerRow &r) {
  const std::string *texts[] = {&r.type, &r.pattern, &r.call, &r.sound, &r.script};
  for (int column = 0; column < 5; ++column) m_triggerList->SetItem(row, column, fromUtf8(*texts[column]));
}

// The row is inserted at the end with empty text, and every column is then written at the index
// that InsertItem returns.
void SettingsDialog::addTrigger(config::TriggerRow row) {
  const long index = m_triggerList->InsertItem(m_triggerList->GetItemCount(), wxString());
  setRow(index, row);
  m_triggers.push_back(std::move(row));
}

// An index past the end is ignored; otherwise the row and the stored trigger are both replaced.
void SettingsDialog::replaceTrigger(size_t index, config::TriggerRow row) {
  if (index >= m_triggers.size()) return;
  setRow(static_cast<long>(index), row);
  m_triggers[index] = std::move(row);
}

// The row and the vector entry go at the same index, so later rows and triggers shift down
// together.
void SettingsDialog::removeTrigger(size_t index) {
  if (index >= m_triggers.size()) return;
  m_triggerList->DeleteItem(static_cast<long>(index));
  m_triggers.erase(m_triggers.begin() + static_cast<std::ptrdiff_t>(index));
}

// Each menu number range names one mask field. The ranges are compared by value, so each range's
// numbers must run between its first and last constant. Any other number gives nullptr.
wxTextCtrl *SettingsDialog::placeholderField(int menuNumber) const {
  if (menuNumber >= kMenuMaskServerDescription && menuNumber <= kMenuMaskType) return m_fileMask;
  if (menuNumber >= kMenuDateYYYY && menuNumber <= kMenuDateDD) return m_dateMask;
  if (menuNumber >= kMenuTimeHH && menuNumber <= kMenuTimeSS) return m_timeMask;
  return nullptr;
}

// With an edit row the window is titled "Edit Trigger", otherwise "Add Trigger". The row is kept
// in m_editRow.
TriggerDialog::TriggerDialog(wxWindow *owner, std::optional<size_t> editRow,
                             const dialogs_logic::TriggerEditorFields &f)
    : NumberedDialog(owner, kTriggerWindow, editRow ? "Edit Trigger" : "Add Trigger", {290, 320}), m_editRow(editRow) {
  addText(this, -1, "Type:", {10, 10, 100, 15});
  // Choice index 0 is the log type and index 1 the chat type, matching typeIndex.
  m_type =
      addChoice(this, kTriggerType, {10, 30, 270, 23}, {dialogs_logic::kLogTypeText, dialogs_logic::kChatTypeText});
  m_type->SetSelection(f.typeIndex);
  addText(this, -1, "Pattern:", {10, 65, 95, 15});
  m_pattern = addField(this, kTriggerPattern, {10, 85, 270, 20});
  addText(this, -1, "Call URL:", {10, 120, 90, 15});
  m_call = addField(this, kTriggerCall, {10, 140, 270, 20});
  addText(this, -1, "Play Sound:", {10, 175, 150, 15});
  m_sound = addField(this, kTriggerSound, {10, 195, 240, 20});
  addButton(this, kTriggerSoundButton, "...", {255, 195, 25, 20});
  addText(this, -1, "Run Script:", {10, 230, 150, 15});
  m_script = addField(this, kTriggerScript, {10, 250, 240, 20});
  addButton(this, kTriggerScriptButton, "...", {255, 250, 25, 20});
  addButton(this, kTriggerOk, "Ok", {10, 290, 75, 25});
  addButton(this, kTriggerCancel, "Cancel", {95, 290, 75, 25});
  // Initial values are set with ChangeValue, so no text event runs while the window is built.
  m_pattern->ChangeValue(fromUtf8(f.pattern));
  m_call->ChangeValue(fromUtf8(f.call));
  m_sound->ChangeValue(fromUtf8(f.sound));
  m_script->ChangeValue(fromUtf8(f.script));
  m_type->SetFocus();
}

// Only a selection of 1 gives 1. Every other value, including -1 for no selection, gives 0.
dialogs_logic::TriggerEditorFields TriggerDialog::fields() const {
  return {m_type->GetSelection() == 1 ? 1 : 0, textOf(m_pattern), textOf(m_call), textOf(m_sound), textOf(m_script)};
}

std::string TriggerDialog::pattern() const { return textOf(m_pattern); }
// The sound path replaces the field's text without raising a text event; setScript does the same
// for the script.
void TriggerDialog::setSound(const std::string &path) { m_sound->ChangeValue(fromUtf8(path)); }
void TriggerDialog::setScript(const std::string &path) { m_script->ChangeValue(fromUtf8(path)); }

} // namespace korvane::ui::dialogs
