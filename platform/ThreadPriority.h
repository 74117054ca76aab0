// How much of a processor a thread asks for beside the process's other threads.
#pragma once

namespace zor::platform {

// Lowers the calling thread's scheduling priority by `steps` nice levels (within the system's
// range). For helper threads that work ahead of a thread that must not wait: while they are
// more than the processors, that one runs first. False where the system refuses.
bool LowerThisThreadsPriority(int steps);

}  // namespace zor::platform
