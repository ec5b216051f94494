#pragma once

namespace bench {

int render_command(int argc, char** argv);
int sheet_command(int argc, char** argv);
int run_command(int argc, char** argv);
int check_command(int argc, char** argv);
int new_command(int argc, char** argv);
int view_command(int argc, char** argv);
// One check in this process, its findings on stdout, for replaying a seed.
int check_child(int argc, char** argv);
// The child process of the session layer (remote_session.h).
int session_child(int argc, char** argv);

// Progress is shown only to a person at a console.
bool on_terminal();

}  // namespace bench
