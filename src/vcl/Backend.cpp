#include "vcl/Backend.h"

#include "vcl/Forms.h"

int TBackend::ShowModal(TForm* form) {
  form->Show();
  return form->ModalResult;
}

bool TBackend::SaveFileDialog(TSaveDialog&) { return false; }

TRect TBackend::WorkArea(const TRect&) { return TRect{}; }

TRect TBackend::FrameInsets(const TForm&) { return TRect{}; }

int TBackend::TextWidth(const std::string&, const TFont&) { return 0; }
int TBackend::TextHeight(const TFont& font) { return font.Height < 0 ? -font.Height : font.Height; }

namespace {
// Until a platform is installed nothing is realised and nothing runs.
class TNullBackend : public TBackend {
 public:
  void TimerChanged(TTimer*) override {}
  void TimerDestroyed(TTimer*) override {}
  void ControlChanged(TControl*) override {}
  void ControlDestroyed(TControl*) override {}
  void FormShow(TForm*) override {}
  void FormHide(TForm*) override {}
  void FormBringToFront(TForm*) override {}
  void TrayChanged(TRxTrayIcon*) override {}
  void TrayDestroyed(TRxTrayIcon*) override {}
  void PopupMenu(TPopupMenu*, int, int) override {}
  int MessageBox(const std::string&, const std::string&, unsigned) override { return 1; }
  void ListenForShowRequests(const std::string&) override {}
  bool PostShowRequest(const std::string&) override { return false; }
  void Run() override {}
  void Terminate() override {}
  void ProcessMessages() override {}
};

TNullBackend nullBackend;
TBackend* backend_ = nullptr;
}  // namespace

TBackend& Backend() { return backend_ != nullptr ? *backend_ : nullBackend; }

TBackend* SetBackend(TBackend* backend) {
  TBackend* previous = backend_;
  backend_ = backend;
  return previous;
}
