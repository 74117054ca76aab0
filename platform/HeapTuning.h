// How the process heap treats large blocks.
#pragma once

namespace zor::platform {

// Keeps large freed blocks in the process for the next allocation instead of giving them back to
// the system. Programs that read big runs of log text allocate blocks of megabytes again and again
// (a day's file, a batch of stream lines); mapped fresh each time, every page of them costs a
// page fault to touch. Call once at the start of main, before other threads run.
void KeepLargeBlocksForReuse();
// One heap for all threads, for a server whose calls run on whichever thread of its pool is free:
// the blocks one call freed are reused by the next, whatever its thread. Call as above.
void ShareOneHeapAcrossThreads();

}  // namespace zor::platform
