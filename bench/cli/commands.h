// The bench's commands, one file each in cli/.
#pragma once

namespace bench {

int render_command(int argc, char** argv);
int sheet_command(int argc, char** argv);
int run_command(int argc, char** argv);
int check_command(int argc, char** argv);
int new_command(int argc, char** argv);
int view_command(int argc, char** argv);
int art_command(int argc, char** argv);
int coverage_command(int argc, char** argv);

}  // namespace bench
