#include "win32/controlhooks.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace controlhooks {

namespace {

struct Hook {
    Procedure procedure;
    DWORD_PTR data;
};

// Every hook of one control, and where the message being handled has got to: a message sent
// to the control from inside a procedure starts at the top again, and gets back to where the
// outer one was once it has been handled.
struct Chain {
    WNDPROC original = nullptr;
    std::vector<Hook> hooks;
    std::size_t next = 0; // hooks[next - 1] is the one passOn calls; 0: the control itself
    int handling = 0;     // messages being handled, nested ones too: the chain must stay
};

LRESULT CALLBACK chainProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

Chain* chainOf(HWND control) {
    if (GetWindowLongPtrW(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&chainProc))
        return nullptr;
    return reinterpret_cast<Chain*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

void release(HWND control, Chain* chain) {
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->original));
    SetWindowLongPtrW(control, GWLP_USERDATA, 0);
    delete chain;
}

LRESULT CALLBACK chainProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    Chain* chain = reinterpret_cast<Chain*>(GetWindowLongPtrW(control, GWLP_USERDATA));
    const std::size_t outer = chain->next;
    chain->next = chain->hooks.size();
    ++chain->handling;
    const LRESULT result = passOn(control, message, wParam, lParam);
    --chain->handling;
    chain->next = outer;
    // After the control's last message, or once its last hook went while it was handling one.
    if (chain->handling == 0 && (message == WM_NCDESTROY || chain->hooks.empty()))
        release(control, chain);
    return result;
}

} // namespace

bool hook(HWND control, Procedure procedure, DWORD_PTR data) {
    Chain* chain = chainOf(control);
    if (chain == nullptr) {
        chain = new Chain;
        SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(chain));
        chain->original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&chainProc)));
        if (chain->original == nullptr) {
            SetWindowLongPtrW(control, GWLP_USERDATA, 0);
            delete chain;
            return false;
        }
    }
    chain->hooks.push_back({procedure, data});
    return true;
}

void unhook(HWND control, Procedure procedure) {
    if (!IsWindow(control))
        return;
    Chain* chain = chainOf(control);
    if (chain == nullptr)
        return;
    for (std::size_t i = chain->hooks.size(); i-- > 0;) {
        if (chain->hooks[i].procedure == procedure) {
            chain->hooks.erase(chain->hooks.begin() + static_cast<std::ptrdiff_t>(i));
            if (chain->next > i)
                --chain->next;
            break;
        }
    }
    // Given back to the control only when no message is being handled: a procedure that
    // unhooks itself still returns through the chain, which then lets go.
    if (chain->hooks.empty() && chain->handling == 0)
        release(control, chain);
}

LRESULT passOn(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    Chain* chain = reinterpret_cast<Chain*>(GetWindowLongPtrW(control, GWLP_USERDATA));
    if (chain == nullptr || chain->next == 0) {
        const WNDPROC original = chain != nullptr ? chain->original : nullptr;
        return original != nullptr ? CallWindowProcW(original, control, message, wParam, lParam)
                                   : DefWindowProcW(control, message, wParam, lParam);
    }
    const std::size_t index = --chain->next;
    const Hook hook = chain->hooks[index];
    const LRESULT result = hook.procedure(control, message, wParam, lParam, 0, hook.data);
    // A hook removed meanwhile moved those below it down by one.
    chain->next = std::min(index + 1, chain->hooks.size());
    return result;
}

} // namespace controlhooks
