#include "vidader.h"

int main(int argc, char** argv) { return vidader_cli(argc, argv, cli_io{stdin, stdout, stderr}); }
