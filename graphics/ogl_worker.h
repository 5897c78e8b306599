// OpenGL for threads other than the main one: a thread's own context that
// shares textures and lists with the main window's, and the hooks through
// which the thread layer reaches it and the main context (THREAD_gl).
// Keeps no state of its own; the contexts belong to the platform's window 0.
#pragma once

// Gives the calling thread an OpenGL context of its own on the main
// window's pixel format, sharing textures and lists with the main context,
// and makes it current here. 1 on success; 0 on failure, after logging the
// failed step's line with the system's error number. Runs on the thread
// that is to own the context, while its creator waits with the main context
// released (THREAD_create), so its log lines meet no other writer.
int HL_make_worker_context();

// Gives the thread layer its OpenGL hooks: the threaded-GL capability, the
// main context, switching threaded GL off, releasing and re-making the main
// context current, and HL_make_worker_context. Start-up calls it once the
// main window exists, before the workers start.
void OGL_install_thread_hooks();
