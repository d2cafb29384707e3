// window_table.h - state a part keeps beside each window of its kind (a
// control's, a message box's), freed with the window.
//
// Every table registers itself with USER, which forgets a window in all of
// them as it frees the window's record (after WM_NCDESTROY), and empties
// them when the system is put back to program start: no procedure has to
// remember to erase its entry.
#pragma once

#include <map>

#include "../../include/system16.h"

namespace plat::user {

class WindowTableBase {
public:
    WindowTableBase();
    WindowTableBase(const WindowTableBase&) = delete;
    WindowTableBase& operator=(const WindowTableBase&) = delete;
    virtual void Forget(HWND hwnd) = 0;
    virtual void Clear() = 0;
protected:
    ~WindowTableBase() = default;
};

// USER calls it as it frees a window's record.
void ForgetWindowState(HWND hwnd);

template <class State>
class WindowTable final : public WindowTableBase {
public:
    using Map = std::map<HWND, State>;
    State& operator[](HWND hwnd) { return map_[hwnd]; }
    typename Map::iterator find(HWND hwnd) { return map_.find(hwnd); }
    typename Map::iterator end() { return map_.end(); }
    void Forget(HWND hwnd) override { map_.erase(hwnd); }
    void Clear() override { map_.clear(); }
private:
    Map map_;
};

}  // namespace plat::user
