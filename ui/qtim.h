// The movie recorder and the end of every frame. No movie library exists on
// this system, so the recorder is unavailable: asking it to record logs that
// once and changes nothing, and the recording state stays idle. Its frame
// step still keeps the capture time account, and `QTIM_end_frame` is where
// every frame of the main loop presents its picture. Main thread only.
#pragma once

// Recording states.
enum {
    QTIM_idle = 0,          // nothing recorded; the only state reached here
    QTIM_recording = 1,     // a due frame is grabbed every 1 / fps seconds
    QTIM_finishing = 2,     // the next due frame ends the recording
};

// The recorder's record. This program never records: only `available`,
// `state` and the rate are read, the sizes and count keep their first values.
struct QTIM_recorder_rec {
    int available = 0;              // 1 when a movie library was initialised
    int state = QTIM_idle;
    int movie_width = 320;          // pixels
    int movie_height = 0;
    int grabbed_width = 0;
    int grabbed_height = 0;
    float frames_per_second = 20.0f;
    int frames_taken_back = 0;
};
extern QTIM_recorder_rec QTIM_recorder;

// The capture account of one frame of `frame_time` seconds: returns 1 when
// this frame is to be grabbed (only while recording, one due frame after the
// grab was armed), else 0. The account returns to 0 after a grab.
int QTIM_frame_step(float frame_time);
// Seconds gathered since the last grab.
float QTIM_time_account();

// Asks for a recording to start or end. Returns 0, or ENOTSUP (logged once
// a run) when the recorder is unavailable, as it always is here.
int QTIM_toggle_recording(int new_state);

// The last step of every frame: the capture account, then the buffer swap.
void QTIM_end_frame();

// Back to the starting values (tests).
void QTIM_reset();
