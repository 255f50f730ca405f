// ov2tool table play: whole games on the null back end over a data archive.
#pragma once

// argv[0] is "table", argv[1] "play"; returns the exit status.
int RunTablePlay(int argc, char** argv);
