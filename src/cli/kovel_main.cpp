// The programs kovel and kovel-dbg (compiled with DBG): the same driver and
// core, told which variant they are.
#include "kovel_cli.h"
#include "version.h"

int main(int argc, char** argv) {
#ifdef DBG
    constexpr bool trace = true;
#else
    constexpr bool trace = false;
#endif
    cli_start();
    return kovel_cli(argc, argv, cli_io{stdin, stdout, stderr}, kovel_variant{VERSION_STR, trace});
}
