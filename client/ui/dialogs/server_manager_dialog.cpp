// Window 4's gadgets and its list as the saved-server list shows it.
#include "dialogs/server_manager_dialog.h"

#include "layer/images.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace korvane::ui::dialogs {
namespace {

// Embedded image shown on every saved server of the list.
constexpr int kServerImage = 16;
// Width and height of the one list icon. Each dimension is 32 pixels.
constexpr int kServerImageSize = 32;

// Null when window 4 is not open or is another class. The three free functions at the end check
// for this and then do nothing.
ServerManagerDialog *openDialog() { return dynamic_cast<ServerManagerDialog *>(window(kServerManagerWindow)); }

} // namespace

ServerManagerDialog::ServerManagerDialog(wxWindow *owner, const std::vector<std::string> &descriptions)
    : NumberedDialog(owner, kServerManagerWindow, "Server Manager", {500, 290}) {
  // Large icons that arrange themselves, with at most one item selected, so selectedIndex has at
  // most one answer.
  m_list = new wxListCtrl(this, gadgetId(kServerManagerList), unitPoint(this, 0, 0), unitSize(this, 500, 170),
                          wxLC_ICON | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL);
  // A masked image list with room for one image; fillList gives every item this image, index 0.
  auto *images = new wxImageList(kServerImageSize, kServerImageSize, true, 1);
  wxImage image = programImage(kServerImage).ConvertToImage();
  // Only the width is checked; any image whose width differs is scaled to 32x32.
  if (image.GetWidth() != kServerImageSize) image.Rescale(kServerImageSize, kServerImageSize, wxIMAGE_QUALITY_HIGH);
  images->Add(wxBitmap(image));
  // AssignImageList hands ownership of the image list to the list control, which deletes it.
  m_list->AssignImageList(images, wxIMAGE_LIST_NORMAL);

  const wxStaticText *description = addLabel(this, kServerManagerDescriptionLabel, "Description:", {10, 180, 60, 15});
  m_description = addField(this, kServerManagerDescription, {80, 178, 145, 20});
  const wxStaticText *host = addLabel(this, kServerManagerHostLabel, "Host:", {268, 180, 30, 15});
  m_host = addField(this, kServerManagerHost, {305, 178, 145, 20});
  const wxStaticText *port = addLabel(this, kServerManagerPortLabel, "Port:", {45, 215, 30, 15});
  m_port = addDigitsField(this, kServerManagerPort, {80, 213, 145, 20});
  // The password label has no gadget number (-1), so nothing can look it up later.
  const wxStaticText *password = addLabel(this, -1, "Password:", {245, 215, 50, 15});
  // Masked like every password field of the program.
  m_password = addField(this, kServerManagerPassword, {305, 213, 145, 20}, wxTE_PASSWORD);
  // Two columns are lined up on their own: description and port on the left at x 80, host and
  // password on the right at x 305.
  keepRightOf(description, m_description);
  keepRightOf(port, m_port);
  alignLeftEdges({m_description, m_port});
  keepRightOf(host, m_host);
  keepRightOf(password, m_password);
  alignLeftEdges({m_host, m_password});
  addSeparator(this, -1, {10, 245, 480, 2});
  addButton(this, kServerManagerConnect, "Connect", {10, 255, 95, 25});
  addButton(this, kServerManagerAdd, "Add", {210, 255, 90, 25});
  addButton(this, kServerManagerSave, "Save", {310, 255, 90, 25});
  addButton(this, kServerManagerRemove, "Remove", {410, 255, 80, 25});
  // The window opens with empty, disabled fields and all three actions disabled. onList enables
  // them once a server is selected.
  showFields(std::nullopt);
  enableActions(false, false, false);
  // The list is filled last, after every gadget exists.
  fillList(descriptions);
}

// Searching from -1 for the selected state returns the first selected item, or -1 when none is
// selected, which becomes nullopt.
std::optional<size_t> ServerManagerDialog::selectedIndex() const {
  const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (item < 0) return std::nullopt;
  return static_cast<size_t>(item);
}

config::SavedServerFields ServerManagerDialog::fields() const {
  return {textOf(m_description), textOf(m_host), textOf(m_port), textOf(m_password)};
}

// With nullopt the default-constructed values are shown and all four fields are disabled; with
// values they are shown and enabled.
void ServerManagerDialog::showFields(const std::optional<config::SavedServerFields> &f) {
  const config::SavedServerFields values = f.value_or(config::SavedServerFields{});
  // Each pointer points into the local copy `values`, which lives until the loop ends.
  const std::pair<wxTextCtrl *, const std::string *> pairs[] = {{m_description, &values.description},
                                                                {m_host, &values.host},
                                                                {m_port, &values.port},
                                                                {m_password, &values.password}};
  for (const auto &[field, text] : pairs) {
    // ChangeValue raises no text event, so showing an entry does not trigger the field handler
    // that decides about Save.
    field->ChangeValue(fromUtf8(*text));
    field->Enable(f.has_value());
  }
}

// Buttons are found by their gadget numbers, so the constructor must have created them first.
void ServerManagerDialog::enableActions(bool connect, bool save, bool remove) {
  FindWindow(gadgetId(kServerManagerConnect))->Enable(connect);
  FindWindow(gadgetId(kServerManagerSave))->Enable(save);
  FindWindow(gadgetId(kServerManagerRemove))->Enable(remove);
}

void ServerManagerDialog::enableSave(bool enable) { FindWindow(gadgetId(kServerManagerSave))->Enable(enable); }

// The list is rebuilt from scratch. Item i shows description i with image 0, and the handlers read
// item i as saved server i.
void ServerManagerDialog::fillList(const std::vector<std::string> &descriptions) {
  m_list->DeleteAllItems();
  for (size_t i = 0; i < descriptions.size(); ++i) {
    m_list->InsertItem(static_cast<long>(i), fromUtf8(descriptions[i]), 0);
  }
}

void ServerManagerDialog::selectItem(size_t index) {
  // An index past the end is ignored. With 5 items, index 5 does nothing.
  if (index >= static_cast<size_t>(m_list->GetItemCount())) return;
  // The item is selected and focused at once, then scrolled into view.
  m_list->SetItemState(static_cast<long>(index), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_list->EnsureVisible(static_cast<long>(index));
}

// An index past the end is ignored, as in selectItem.
void ServerManagerDialog::setItemText(size_t index, const std::string &text) {
  if (index < static_cast<size_t>(m_list->GetItemCount()))
    m_list->SetItemText(static_cast<long>(index), fromUtf8(text));
}

// Each of these does nothing while window 4 is closed.
void fillServerManagerList(const std::vector<std::string> &descriptions) {
  if (ServerManagerDialog *d = openDialog()) d->fillList(descriptions);
}

void selectServerManagerItem(size_t index) {
  if (ServerManagerDialog *d = openDialog()) d->selectItem(index);
}

void setServerManagerItemText(size_t index, const std::string &text) {
  if (ServerManagerDialog *d = openDialog()) d->setItemText(index, text);
}

} // namespace korvane::ui::dialogs
