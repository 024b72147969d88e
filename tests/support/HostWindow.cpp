// SPDX-License-Identifier: ISC
#include "HostWindow.h"

#include <map>
#include <string>

namespace testing_support {

namespace {

// One window class per procedure, registered on first use and kept for the program's life.
const wchar_t* ClassFor(WNDPROC procedure) {
    static std::map<WNDPROC, std::wstring> classes;
    auto found = classes.find(procedure);
    if (found != classes.end()) return found->second.c_str();
    std::wstring name = L"TestHost" + std::to_wstring(classes.size());
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = name.c_str();
    if (RegisterClassExW(&wc) == 0) return nullptr;
    return classes.emplace(procedure, std::move(name)).first->second.c_str();
}

}  // namespace

HostWindow::HostWindow(WNDPROC procedure) : window_(nullptr) {
    if (const wchar_t* name = ClassFor(procedure))
        window_ = CreateWindowExW(0, name, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                  nullptr, nullptr, nullptr);
}

HostWindow::~HostWindow() {
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
}

}  // namespace testing_support
