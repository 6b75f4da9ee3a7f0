// The script host's window on wx, with the script console.
#include "main_window/wx_script_window.h"

#include "layer/dark_theme.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "main_window/ban_search.h"
#include "main_window/main_window.h"
#include "main_window/main_window_utils.h"

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace korvane::ui {

// One Input call waiting for its line.
struct WxScriptWindow::InputRequest {
  // mutex guards answered, text and onAnswered.
  std::mutex mutex;
  std::condition_variable answeredCv;
  bool answered = false;
  std::string text;
  std::function<void()> onAnswered; // GUI thread: ends the nested loop of a GUI-thread Input

  // Only the first answer counts; later ones return without effect. The callback is moved out
  // under the lock and run after notifying, so it never runs while the mutex is held.
  void answer(const std::string &line) {
    std::function<void()> then;
    {
      std::lock_guard lock(mutex);
      if (answered) return;
      answered = true;
      text = line;
      then = std::move(onAnswered);
    }
    answeredCv.notify_all();
    if (then) then();
  }
  bool isAnswered() {
    std::lock_guard lock(mutex);
    return answered;
  }
  // Blocks until answered, then returns a copy of the line.
  std::string wait() {
    std::unique_lock lock(mutex);
    answeredCv.wait(lock, [this] { return answered; });
    return text;
  }
};

namespace {

constexpr int kConsoleWidth = 640;
constexpr int kConsoleHeight = 400;

// An untitled console carries the program's name, as a console window shows its program, rather than the
// window manager's stand-in for a missing title.
wxString consoleTitle(const std::string &title) {
  return title.empty() ? wxString("Korvane") : wxString::FromUTF8(title);
}

} // namespace

// When the program closes, m_quitting makes addRequest answer "" at once, and the calls already
// waiting get "" too. The weak pointer turns the hook into a no-op once this object is destroyed.
WxScriptWindow::WxScriptWindow() : m_alive(std::make_shared<bool>(true)) {
  std::weak_ptr<bool> alive = m_alive;
  onClosing([this, alive] {
    if (!alive.lock()) return;
    {
      std::lock_guard lock(m_mutex);
      m_quitting = true;
    }
    answerAll("");
  });
}

// m_alive is dropped first, so posted jobs and the closing hook skip this object. The waiting
// Input calls are then released, and the disabler goes before the frame is destroyed.
WxScriptWindow::~WxScriptWindow() {
  m_alive.reset();
  answerAll("");
  m_waitDisabler.reset();
  if (m_frame) m_frame->Destroy();
}

void WxScriptWindow::appendScriptLine(std::string line, bool scroll) {
  callOnUi(kMainWindow, [line = std::move(line), scroll] { ui::appendScriptLine(line, scroll); });
}

void WxScriptWindow::appendLogLineNoScroll(std::string line) {
  callOnUi(kMainWindow, [line = std::move(line)] { ui::appendLogLineNoScroll(line); });
}

void WxScriptWindow::setStatusField0(std::string text) {
  callOnUi(kMainWindow, [text = std::move(text)] {
    if (MainWindow *w = mainWindow(); w && w->statusBar) w->statusBar->SetStatusText(wxString::FromUTF8(text), 0);
  });
}

// Called directly rather than posted.
bool WxScriptWindow::showTrayBalloon(std::string title, std::string text) { return ui::showTrayBalloon(title, text); }

// --- Console ---

void WxScriptWindow::consoleOpen(std::string title) {
  std::weak_ptr<bool> alive = m_alive;
  callOnUi(kMainWindow, [this, alive, title = std::move(title)] {
    if (alive.lock()) openConsole(title, true);
  });
}

void WxScriptWindow::consolePrint(std::string text) {
  std::weak_ptr<bool> alive = m_alive;
  callOnUi(kMainWindow, [this, alive, text = std::move(text)] {
    if (alive.lock()) printToConsole(text);
  });
}

void WxScriptWindow::consoleClose() {
  std::weak_ptr<bool> alive = m_alive;
  callOnUi(kMainWindow, [this, alive] {
    if (alive.lock()) closeConsole();
  });
  // A script's own close also ends the Input calls that still wait.
  answerAll("");
}

std::string WxScriptWindow::consoleInput() {
  // When quitting, the request comes back already answered with "".
  std::shared_ptr<InputRequest> request = addRequest();
  if (request->isAnswered()) return request->text;
  // Off the GUI thread, opening the console and enabling its input line are posted, and this
  // thread blocks until submitLine or answerAll answers.
  if (!wxThread::IsMain()) {
    std::weak_ptr<bool> alive = m_alive;
    post([this, alive] {
      if (!alive.lock()) return;
      openConsole("", false);
      updateInputState();
    });
    return request->wait();
  }
  // GUI thread: a nested loop in which only the console takes input.
  openConsole("", false);
  updateInputState();
  // Every other top-level window stays disabled for as long as the nested loop runs.
  wxWindowDisabler others(m_frame);
  wxGUIEventLoop loop;
  {
    std::lock_guard lock(request->mutex);
    // Set under the request's lock. Either answer() later finds this callback and exits the loop,
    // or the answer already arrived and Run below is skipped, so the loop cannot miss its exit.
    if (!request->answered) request->onAnswered = [&loop] { loop.ScheduleExit(); };
  }
  if (!request->isAnswered()) loop.Run();
  // Already answered by now, so this returns at once.
  return request->wait();
}

bool WxScriptWindow::onUiThread() const { return wxThread::IsMain(); }

// Posted jobs always run. Only while some Input waits and the console is open are UI and
// user-input events also handled, so the line can be typed. With no active loop, a temporary one
// is activated just for the yield.
void WxScriptWindow::dispatchWhileWaiting() {
  runPostedJobs();
  if (!inputPending() || !m_frame) return;
  // A script on another thread waits for the console while holding the lock this thread waits
  // for: let only the console take input until its line is given.
  if (!m_waitDisabler) m_waitDisabler = std::make_unique<wxWindowDisabler>(m_frame);
  if (wxEventLoopBase *active = wxEventLoopBase::GetActive()) {
    active->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
  } else {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    loop.YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
  }
}

bool WxScriptWindow::inputPending() const {
  std::lock_guard lock(m_mutex);
  return !m_requests.empty();
}

std::shared_ptr<WxScriptWindow::InputRequest> WxScriptWindow::addRequest() {
  auto request = std::make_shared<InputRequest>();
  std::lock_guard lock(m_mutex);
  if (m_quitting) {
    request->answer("");
  } else {
    m_requests.push_back(request);
  }
  return request;
}

// The queue is swapped out under the lock and answered outside it, so callbacks and waking threads
// never run under m_mutex. Widgets are updated only on the GUI thread, and only while this object
// is alive.
void WxScriptWindow::answerAll(const std::string &answer) {
  std::deque<std::shared_ptr<InputRequest>> requests;
  {
    std::lock_guard lock(m_mutex);
    requests.swap(m_requests);
  }
  for (const auto &request : requests) request->answer(answer);
  if (wxThread::IsMain()) {
    std::weak_ptr<bool> alive = m_alive;
    if (alive.lock()) updateInputState();
  }
}

// The frame is built only once. Later calls retitle it only when setTitle is true (consoleOpen
// does; Input and print do not), and every call raises it.
void WxScriptWindow::openConsole(const std::string &title, bool setTitle) {
  if (!m_frame) {
    m_frame = new wxFrame(nullptr, wxID_ANY, consoleTitle(title), wxDefaultPosition,
                          wxSize(kConsoleWidth, kConsoleHeight));
    auto *panel = new wxPanel(m_frame);
    panel->SetBackgroundColour(palette::kBar);
    const wxFont mono(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    m_output = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxBORDER_NONE);
    m_input = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    // Also cut to this many code points in submitLine.
    m_input->SetMaxLength(kConsoleInputLimit);
    m_output->SetMargins(4);
    for (wxTextCtrl *text : {m_output, m_input}) {
      text->SetFont(mono);
      text->SetBackgroundColour(palette::kView);
      text->SetForegroundColour(palette::kText);
    }
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_output, 1, wxEXPAND);
    sizer->Add(m_input, 0, wxEXPAND | wxTOP, 2);
    panel->SetSizer(sizer);
    m_input->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent &) { submitLine(); });
    // Closing the window goes through closeConsole, which destroys the frame and answers "" to
    // every waiting Input.
    m_frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { closeConsole(); });
    m_frame->CentreOnScreen();
    m_frame->Show();
  } else if (setTitle) {
    m_frame->SetTitle(consoleTitle(title));
  }
  m_frame->Raise();
}

void WxScriptWindow::closeConsole() {
  // The pointers are cleared before answerAll, so its updateInputState skips the gone widgets. The
  // frame is destroyed last.
  wxFrame *frame = m_frame;
  m_frame = nullptr;
  m_output = nullptr;
  m_input = nullptr;
  m_waitDisabler.reset();
  answerAll("");
  if (frame) frame->Destroy();
}

void WxScriptWindow::printToConsole(const std::string &text) {
  if (!m_frame) openConsole("", false);
  m_output->AppendText(wxString::FromUTF8(text));
}

void WxScriptWindow::submitLine() {
  std::shared_ptr<InputRequest> request;
  {
    std::lock_guard lock(m_mutex);
    // Enter with no waiting Input does nothing and leaves the typed text in place. Otherwise the
    // oldest request is answered.
    if (m_requests.empty()) return;
    request = m_requests.front();
    m_requests.pop_front();
  }
  const std::string line = cutCodePoints(m_input->GetValue().utf8_string(), kConsoleInputLimit);
  m_output->AppendText(wxString::FromUTF8(line) + "\n");
  m_input->Clear();
  // The input state is updated before answering, because answering may end a nested loop.
  updateInputState();
  request->answer(line);
}

// Without pending input the disabler is released, and the input line is disabled if the console is
// open.
void WxScriptWindow::updateInputState() {
  const bool pending = inputPending();
  if (!pending) m_waitDisabler.reset();
  if (!m_input) return;
  m_input->Enable(pending);
  if (pending) m_input->SetFocus();
}

} // namespace korvane::ui
