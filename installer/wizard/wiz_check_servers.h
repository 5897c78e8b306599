// The Check Servers screen: the wizard's third step. It has no controls and
// no state of its own: every frame it runs one step of the server check and
// says in one sentence what the check is doing, with a bar and a percentage
// while the directory file downloads; once the file table is ready it hands
// over to Pick Destination in the same frame. Texts are translated as they
// are drawn. Main thread only.
//
//   no temporary folder the reason (the check waits)    no bar; final
//   temporary file not  the folder and the system's     no bar; the check asks
//   written             reason                          again once a second
//   server list empty   contacting the list host        no bar
//   0 downloading       downloading from the mirror     bar and percentage while
//                                                       the length is known
//   1 reading           processing the information      no bar (one frame)
//   2 problem           the problem sentence            no bar; final
//   3 ready             moves on to Pick Destination
#pragma once

#include "installer/wizard/wiz_frame.h"

// A first entry that finds the check finished (3) sends it back to reading
// (1), so the directory file is read again and the file table rebuilt.
// Returns 1 when the check is ready (next: Pick Destination), else 0.
int INST_screen_check_servers(int first_entry, INST_screen_record* record);

