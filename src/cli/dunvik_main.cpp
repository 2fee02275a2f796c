#include "vidader.h"

int main(int argc, char** argv) {
    cli_start();
    return vidader_cli(argc, argv, cli_io{stdin, stdout, stderr});
}
