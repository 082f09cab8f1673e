// The command line: which run or service operation the process performs.
#pragma once

void printUsage();

// Everything main does after making standard output unbuffered; returns the
// process exit code.
int runCommandLine(int argc, char* argv[]);
