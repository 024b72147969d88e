// SPDX-License-Identifier: ISC
// `vibrato-host settings`: the plug-in's settings window in the terminal, or printed once.
#include <unistd.h>

#include <cstdio>
#include <variant>

#include "host/Commands.h"
#include "host/Errors.h"
#include "host/PluginLibrary.h"
#include "host/PresetPlaces.h"
#include "host/Text.h"
#include "host/settings/SettingsScreen.h"
#include "host/settings/SettingsWindow.h"
#include "host/settings/Terminal.h"
#include "host/settings/TerminalKeys.h"
#include "winapi/display.h"

namespace host {

namespace {

using settings::Key;

// After a lone ESC, how long to wait for the rest of a key's sequence before taking it as the
// Escape key itself.
constexpr int kEscapeWaitMs = 50;

std::string ValuesText(const EffectSettings& record) {
    return ParametersText(ViewParameters(record));
}

// The keys that go to the settings window, as the virtual keys of a keyboard.
struct VirtualKey {
    Key key;
    UINT virtualKey;
    bool shift;
};
constexpr VirtualKey kVirtualKeys[] = {
    {Key::Tab, VK_TAB, false},      {Key::ShiftTab, VK_TAB, true},   {Key::Left, VK_LEFT, false},
    {Key::Right, VK_RIGHT, false},  {Key::Up, VK_UP, false},         {Key::Down, VK_DOWN, false},
    {Key::PageUp, VK_PRIOR, false}, {Key::PageDown, VK_NEXT, false}, {Key::Home, VK_HOME, false},
    {Key::End, VK_END, false},
};

// Marks the screen out of date whenever a window changes; the screen is drawn after the queue is
// empty, never from inside a notification.
class ScreenDriver : public winapi::DisplayDriver {
  public:
    ScreenDriver() : previous_(winapi::SetDisplayDriver(this)) {}
    ~ScreenDriver() override { winapi::SetDisplayDriver(previous_); }
    void WindowChanged(HWND, winapi::DisplayChange) override { stale = true; }

    bool stale = true;

  private:
    winapi::DisplayDriver* previous_;
};

// What a session leaves for after the terminal is given back.
struct SessionEnd {
    std::string summary;
    std::string saveFailure;  // the last change could not be saved
    int signal = 0;           // the signal that ended the session
};

// Each committed change: saved to the target when there is one, and said on the status line.
class ChangeSaver {
  public:
    ChangeSaver(const PluginLibrary& library, const EffectSettings& record,
                const PresetSource& target)
        : library_(library), record_(record), target_(target) {}

    bool saving() const { return !std::holds_alternative<std::monostate>(target_); }

    void operator()() {
        if (!saving()) {
            status = "changed, not saved: " + ValuesText(record_);
            return;
        }
        try {
            SaveRecord(library_, record_, target_);
            ++saves_;
            failure.clear();
            status = "saved (" + std::to_string(saves_) + "): " + ValuesText(record_);
        } catch (const HostError& error) {
            failure = error.what();
            status = "NOT SAVED: " + failure;
        }
    }

    std::string Summary() const {
        std::string summary = ValuesText(record_);
        if (!saving()) return summary + "; not saved (no --save)";
        if (saves_ == 0) return summary + "; nothing saved to " + DescribeSource(target_);
        return summary + "; saved to " + DescribeSource(target_);
    }

    std::string status;
    std::string failure;

  private:
    const PluginLibrary& library_;
    const EffectSettings& record_;
    const PresetSource& target_;
    int saves_ = 0;
};

SessionEnd RunSession(const CommandLine& line) {
    PluginLibrary library(ChosenPluginPath(line.pluginPath));
    const PluginDescription description = Describe(library);
    const OwnedRecord record = LoadRecord(library, line.source);
    // Taken over only once the preset is known to load, so that its errors read as usual.
    settings::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
    ChangeSaver saver(library, *record, line.target);
    ScreenDriver driver;
    settings::SettingsWindow window(library, record.get(), [&saver, &driver] {
        saver();
        driver.stale = true;
    });

    const settings::ScreenTexts fixed{
        WideFromUtf8(description.name + " settings, preset from " + DescribeSource(line.source)),
        WideFromUtf8(saver.saving() ? "each change is saved to " + DescribeSource(line.target)
                                    : "changes are not saved (no --save)"),
        {}};
    settings::KeyDecoder keys;
    SessionEnd end;
    bool quit = false;
    bool fits = false;  // keys other than q and Esc wait until the screen can be seen
    while (!quit) {
        window.DispatchPending();
        if (driver.stale) {
            driver.stale = false;
            settings::ScreenTexts texts = fixed;
            texts.status = WideFromUtf8(saver.status);
            const settings::WindowPicture picture =
                settings::DrawWindows(window.hostWindow(), window.cell());
            const settings::TerminalSize size = terminal.Size();
            fits = settings::Fits(picture, size);
            if (!terminal.Write(settings::DrawScreen(picture, texts, size))) break;
        }
        const settings::TerminalEvent event =
            terminal.Wait(keys.WaitsForMore() ? kEscapeWaitMs : -1);
        if (event.terminate != 0) {
            end.signal = event.terminate;
            break;
        }
        if (event.suspend) terminal.Suspend();
        if (event.suspend || event.resized) driver.stale = true;
        if (event.input.empty() && !event.resized && !event.suspend) keys.Flush();
        keys.Feed(event.input);
        while (const std::optional<Key> key = keys.Next()) {
            if (*key == Key::Quit || *key == Key::Escape) {
                quit = true;
                break;
            }
            if (!fits) continue;
            for (const auto& [name, virtualKey, shift] : kVirtualKeys) {
                if (name == *key) window.PressKey(virtualKey, shift);
            }
            // Each key acts before the next is pressed: a key goes to the window focused when it
            // is pressed, and a Tab moves the focus only once its message is handled.
            window.DispatchPending();
        }
        if (event.closed) break;
    }
    end.summary = saver.Summary();
    end.saveFailure = saver.failure;
    return end;
}

int PrintWindow(const CommandLine& line) {
    PluginLibrary library(ChosenPluginPath(line.pluginPath));
    Describe(library);
    const OwnedRecord record = LoadRecord(library, line.source);
    const settings::SettingsWindow window(library, record.get(), {});
    const std::string text = Utf8FromWide(
        settings::PlainText(settings::DrawWindows(window.hostWindow(), window.cell())));
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

int RunSettings(const CommandLine& line) {
    if (line.settings.print) return PrintWindow(line);
    const SessionEnd end = RunSession(line);
    // The windows, the record and the library are gone and the terminal is given back.
    std::printf("%s\n", end.summary.c_str());
    std::fflush(stdout);
    if (end.signal != 0) settings::Terminal::RaiseAgain(end.signal);
    if (!end.saveFailure.empty()) {
        throw HostError("the last change was not saved: " + end.saveFailure);
    }
    return 0;
}

}  // namespace host
