#include "kovel_cli.h"

int main(int argc, char** argv) {
    cli_start();
    return kovel_cli(argc, argv, cli_io{stdin, stdout, stderr});
}
