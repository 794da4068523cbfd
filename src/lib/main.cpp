/*
 * The process exit status is whatever run_app returns.
 */
#include "lib/run_app.h"

int main() { return quorvella::host::run_app(); }
