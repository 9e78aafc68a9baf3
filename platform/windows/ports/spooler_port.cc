// A Windows printer queue as a port (printer:NAME): the run is one job of
// datatype RAW, so the bytes reach the printer as tev wrote them, past the
// queue's driver. The job is followed while the spooler reports it.
#include <windows.h>
// The spooler header needs windows.h's types first.
#include <winspool.h>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

// Owns the printer handle and at most one open job. `job_` is non-zero from a successful Start
// until Close hands the job over, and the destructor deletes whatever job is still marked so.
class SpooledPrinter : public PortDevice {
 public:
  SpooledPrinter(HANDLE printer, std::string where)
      : printer_(printer), where_(std::move(where)) {}
  ~SpooledPrinter() override {
    if (job_ != 0) {
      // A run that failed part-way leaves no half job to print.
      SetJobW(printer_, job_, 0, nullptr, JOB_CONTROL_DELETE);
      EndDocPrinter(printer_);
    }
    // Runs in every case, also when Start raised and there is no job to delete.
    ClosePrinter(printer_);
  }
  // A copy would close the printer handle and delete the job a second time.
  SpooledPrinter(const SpooledPrinter&) = delete;
  SpooledPrinter& operator=(const SpooledPrinter&) = delete;

  void Start() {
    DOC_INFO_1W document{};
    wchar_t name[] = L"tev";
    wchar_t raw[] = L"RAW";
    document.pDocName = name;
    document.pDatatype = raw;
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&document));
    if (job_ == 0) {
      const DWORD error = GetLastError();
      RaiseWin32(kErrorDeviceUnavailable, where_, error,
                 error == ERROR_INVALID_DATATYPE
                     ? "the queue's driver takes no RAW jobs (an XPS "
                       "driver); give the printer a queue with a PCL or "
                       "generic text driver"
                     : "");
    }
  }

  void Write(std::string_view bytes) override {
    // Set before the first byte and cleared only after the last, so an exception on the way out
    // leaves it set and Close knows that the job is incomplete.
    failed_ = true;
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WritePrinter(printer_, const_cast<char*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()), &written) ||
          written == 0) {
        RaiseWin32(kErrorDeviceIo, where_, GetLastError());
      }
      // WritePrinter may take only part of the data, so the loop goes on with the rest.
      bytes.remove_prefix(written);
    }
    failed_ = false;
  }

  void Close() override {
    // The job of a run whose write failed is taken back, not printed.
    if (failed_) return;
    const DWORD job = job_;
    // Cleared before EndDocPrinter, so the destructor no longer deletes the job from here on. If
    // following it then raises, say for paper out, the job stays in the queue and can still print
    // once the printer is ready.
    job_ = 0;
    if (!EndDocPrinter(printer_)) {
      RaiseWin32(kErrorDeviceIo, where_, GetLastError());
    }
    FollowSpooledJob(printer_, job, where_);
  }

 private:
  HANDLE printer_;
  std::string where_;
  DWORD job_ = 0;
  bool failed_ = false;
};

[[noreturn]] void FailJob(int code, std::string_view where,
                          std::string_view what) {
  RaiseHostFailure(code, HostFailureNote(where, what));
}

}  // namespace

// Polls until the job is done, unknown or in trouble, or the follow time is over. Trouble is
// tested before completion, and paper out before off line, so a status with both bits raises the
// out of paper code. A trouble bit raises on the first poll that shows it, with no grace time.
void FollowSpooledJob(HANDLE printer, DWORD job, std::string_view where) {
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(Timeouts().job_follow_ms);
  for (;;) {
    const std::optional<DWORD> status = Controls().JobStatus(printer, job);
    if (!status) return;
    if ((*status & JOB_STATUS_PAPEROUT) != 0) {
      FailJob(kErrorOutOfPaper, where, "the printer is out of paper");
    }
    if ((*status & JOB_STATUS_OFFLINE) != 0) {
      FailJob(kErrorDeviceTimeout, where, "the printer is off line");
    }
    if ((*status & (JOB_STATUS_ERROR | JOB_STATUS_BLOCKED_DEVQ)) != 0) {
      FailJob(kErrorDeviceFault, where, "the printer reports an error");
    }
    if ((*status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE |
                    JOB_STATUS_DELETED)) != 0) {
      return;
    }
    // Tested after the status, so the job is looked at once even with a follow time of 0.
    if (GetTickCount64() >= deadline) {
      FailJob(kErrorDeviceTimeout, where,
              "the job is still waiting in the queue after " +
                  DurationText(Timeouts().job_follow_ms));
    }
    Sleep(static_cast<DWORD>(Timeouts().job_poll_ms));
  }
}

std::unique_ptr<PortDevice> OpenSpooledPrinter(PortId, std::wstring_view name) {
  const std::string where = "printer:" + DosName(name);
  // OpenPrinterW wants a writable, null-terminated string, and a string_view promises neither.
  std::wstring wide(name);
  HANDLE printer = nullptr;
  // An empty name is turned away before the call and gets an error code of its own, because
  // GetLastError would then hold something unrelated.
  if (name.empty() || !OpenPrinterW(wide.data(), &printer, nullptr)) {
    const DWORD error =
        name.empty() ? ERROR_INVALID_PRINTER_NAME : GetLastError();
    RaiseWin32(kErrorDeviceUnavailable, where, error,
               "the name is the queue's as the Printers settings show it");
  }
  // The device owns the handle from here, so a Start that raises still closes it.
  auto device = std::make_unique<SpooledPrinter>(printer, where);
  device->Start();
  return device;
}

}  // namespace tev::win
