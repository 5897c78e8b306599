// The program's start-up, in the order it runs, by direct calls into each
// layer: the framework's services (crash filter, log, banner, system
// report, options, threads), then the window and its graphics, the
// textures, the toolkit and the installer's own steps. Runs once, on the
// main thread, before the first frame. Also where the lower layers' few
// up-calls are connected (APP_connect_layers).
#pragma once

// Connects the up-calls that lower layers make while running: the program's
// frame for the modal loops, its quit for the fatal alerts, a worker's GL
// context for the thread layer, the alert's
// pop-up and translation, the progress screen's drawing, the planning's
// modified-file question, the download client's clock, the program's path
// form. Called
// first thing by the program, by tools that run its steps and by tests.
void APP_connect_layers();

// The services every program of the installer starts with, in order: the
// crash filter, the mapped files' granularity, the log beside the program
// (banner, system report), close signals as quit requests, the command line
// (the program's `argc` and `argv`, each argument one option) and the thread
// bookkeeping.
void APP_start_services(int argc, char** argv);

// The whole start-up of the windowed program after APP_start_services: the
// screen defaults and the start language, the display-size check, the main
// window (a failure is a fatal alert), the view, capabilities and GL state,
// the scratch image, the texture manager, the worker pool, the tables, the
// built-in images and the interface colours, the pop-up state, the language
// check, the progress screens, the translation, the wizard's word images and
// the installer's own start-up. Returns with the first frame due.
void APP_startup();
