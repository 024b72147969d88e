// SPDX-License-Identifier: ISC
// The one owner of the handlers of the signals that end the program. What a signal ends, it
// leaves clean: the temporary files and folders armed here are removed and the terminal armed
// here is given back, inside the handler, with async-signal-safe calls only; then the action that
// was there before runs (a sanitizer's report, or the default, which ends the program by the same
// signal). The handlers are installed on the first use and stay, doing nothing but that chaining
// while nothing is armed; a signal that was ignored then stays ignored.
//
// Ending signals: INT, TERM, HUP, QUIT, USR1, USR2, ALRM, PIPE, XCPU, XFSZ, VTALRM, PROF, IO, PWR,
// STKFLT and the real-time ones. Crashes: ABRT, SEGV, BUS, FPE, ILL, TRAP, SYS. SIGKILL cannot be
// caught: what it leaves, the next ReplacedFile in the same folder removes.
#pragma once

#include <termios.h>

#include <cstddef>
#include <vector>

namespace files {

std::vector<int> EndingSignals();
std::vector<int> CrashSignals();

enum class TemporaryKind { File, Folder };  // a folder goes with the files in it

struct TemporarySlot;

// Arms the removal of `path` (copied; at most PATH_MAX bytes) before the file or folder is made, so
// that it is covered from its first moment. Returns nullptr when every slot is taken.
TemporarySlot* ArmTemporary(const char* path, TemporaryKind kind);
// The path as armed, in the slot's buffer: mkostemp and mkdtemp may fill in its X's there.
char* ArmedPath(TemporarySlot* slot);
void Disarm(TemporarySlot* slot);

// The terminal on `input` is put back into `mode`, and `leave` (static text: the way back from
// the alternate screen) written to `output`, when a signal ends the program while it is armed.
void ArmTerminalRestore(int input, int output, const termios& mode, const char* leave);
void DisarmTerminalRestore();

// While a descriptor is set, an ending signal (not a crash) is written to it as one byte and the
// program goes on, to leave through its ordinary way out and then end by the signal itself.
void ReportEndingSignalsTo(int fd);
void StopReportingEndingSignals();

}  // namespace files
