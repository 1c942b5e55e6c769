#include "library/handles.hpp"

#include <atomic>
#include <ctime>
#include <mutex>
#include <new>
#include <unordered_set>

#include "library/handle.hpp"

namespace {

std::mutex handles_lock;

std::unordered_set<const brennik_solver*>& live_handles() {
    static auto* handles = new std::unordered_set<const brennik_solver*>; // never destroyed: used until exit
    return *handles;
}

bool is_live(const brennik_solver* s) {
    std::lock_guard<std::mutex> hold(handles_lock);
    return live_handles().count(s) != 0;
}

// Static text, so that no state is needed.
std::atomic<const char*> last_creation_error{""};

} // namespace

brennik_solver* make_handle() noexcept {
    brennik_solver* s = nullptr;
    try {
        s = new brennik_solver;
        std::lock_guard<std::mutex> hold(handles_lock);
        live_handles().insert(s);
    } catch (const std::bad_alloc&) {
        delete s;
        last_creation_error.store(memory_message);
        return nullptr;
    }
    last_creation_error.store("");
    return s;
}

void delete_handle(brennik_solver* s) noexcept {
    if (s == nullptr || !is_live(s)) return;
    // From the solve's own thread (its terminate callback), waiting would
    // never end: the solver stays.
    if (s->solving_in_this_thread()) return;
    // A solve in another thread ends first: the search must not lose its
    // solver under it.
    while (s->solving()) {
        interrupt_handle(s);
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    {
        std::lock_guard<std::mutex> hold(handles_lock);
        live_handles().erase(s);
    }
    delete s;
}

void interrupt_handle(brennik_solver* s) noexcept {
    // The lock keeps a delete_handle in another thread from freeing it
    // between the look-up and the store.
    if (s == nullptr) return;
    std::lock_guard<std::mutex> hold(handles_lock);
    if (live_handles().count(s) != 0) s->interrupt();
}

const char* creation_error() noexcept { return last_creation_error.load(); }
