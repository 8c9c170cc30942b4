/*
 * Passes the command line to RunDesktop and returns its exit code.
 */
#include "desktop/app/Desktop.h"

int main(int argc, char** argv) {
    return vexlor::desktop::RunDesktop(argc, argv);
}
