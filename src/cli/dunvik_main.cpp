/*
 * Hands the arguments and standard streams to the driver after cli_start.
 */
#include "dunvik_cli.h"

int main(int argc, char** argv) {
    cli_start();
    return dunvik_cli(argc, argv, cli_io{stdin, stdout, stderr});
}
