// Saving the settings beside the game: one writer thread at a time, requests merged.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/atomic_file.h"
#include "shell/key_script.h"
#include "shell/settings.h"

namespace {

// Makes the folders above `file` that are missing, private as the XDG rules ask.
void MakeFoldersFor(std::string_view file) {
  for (size_t slash = file.find('/', 1); slash != std::string_view::npos;
       slash = file.find('/', slash + 1)) {
    mkdir(std::string(file.substr(0, slash)).c_str(), 0700);
  }
}

void Write(SettingsSaver* saver) {
  for (;;) {
    std::string text;
    {
      std::lock_guard<std::mutex> hold(saver->lock);
      if (!saver->hasPending) {
        saver->running = false;
        return;
      }
      text = std::move(saver->pending);
      saver->hasPending = false;
    }
    // A link (a player's settings kept with their other files) stays a link: its file is
    // replaced, where it is.
    char resolved[PATH_MAX];
    const char* target = realpath(saver->path.c_str(), resolved) ? resolved : saver->path.c_str();
    MakeFoldersFor(target);
    if (ReplaceFile(target, text.data(), text.size())) {
      ++saver->written;
    } else if (!saver->warned.exchange(true)) {
      Warn("cannot save settings as %s (%s); they last until the game closes",
           QuoteForMessage(saver->path, 200).c_str(), std::strerror(errno));
    }
  }
}

}  // namespace

SettingsSaver::~SettingsSaver() { FinishSaving(*this); }

void RequestSave(SettingsSaver& saver, const SettingsFile& file) {
  if (!file.writable || saver.path.empty()) return;
  std::string text = FormatSettings(file);
  {
    std::lock_guard<std::mutex> hold(saver.lock);
    saver.pending = std::move(text);
    saver.hasPending = true;
    if (saver.running) return;  // the writer takes it when it is done
    saver.running = true;
  }
  if (saver.writeAtOnce) {
    Write(&saver);
    return;
  }
  // The last writer has seen nothing pending and is returning; joining it is not a wait.
  if (saver.writer.joinable()) saver.writer.join();
  saver.writer = std::thread(Write, &saver);
}

void FinishSaving(SettingsSaver& saver) {
  if (saver.writer.joinable()) saver.writer.join();
}
