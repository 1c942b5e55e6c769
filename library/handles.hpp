// The handles made and not yet deleted: what brennik_delete and
// brennik_interrupt accept. The registry holds addresses only, no state of a
// solve.
#pragma once

struct brennik_solver;

// A new handle, registered; nullptr when memory ran out (creation_error()
// then says so).
brennik_solver* make_handle() noexcept;

// Deletes a registered handle, after its solve in another thread has ended;
// anything else (nullptr, a handle deleted before) is left alone, and so is
// a handle whose solve runs in the calling thread.
void delete_handle(brennik_solver* s) noexcept;

// Interrupts the solve of a registered handle.
void interrupt_handle(brennik_solver* s) noexcept;

// Why the last make_handle failed; "" when it did not.
const char* creation_error() noexcept;
