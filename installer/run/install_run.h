// The course of one installation, without drawing: on the first frame of an
// installation it decides every file, creates the folders, resets the
// transfer state and registers the install folder; on every frame it runs
// transfer steps for a slice of 0.02 s of HL_microseconds (at least one),
// spending the idle part of it waiting on the downloads (INST_xfer_wait);
// when a step ends the transfers it resets the state for the Finish screen.
// Owns INST_install_started. Main thread only; the Install screen calls it.
#pragma once

#include <cstdint>

extern int32_t INST_install_started;   // 1 from a successful preparation until completion

// Length of a frame's slice of transfer steps, seconds.
inline constexpr double INST_RUN_SLICE_SECONDS = 0.02;

// What a frame of the installation ended with.
enum INST_run_result : int {
    INST_RUN_GOING = 0,       // transfers go on; call again next frame
    INST_RUN_TO_PICK = 1,     // the preparation was cancelled or failed: back to Pick Destination
    INST_RUN_TO_FINISH = 2,   // the transfers ended (read INST_install_problem)
};

// Called after every pass whose step did not end the transfers: the screen's
// progress, texts and record. May be null.
using INST_run_pass_fn = void (*)(void* context);

// One frame of the Install screen's work.
int INST_install_frame(INST_run_pass_fn after_pass = nullptr, void* context = nullptr);
