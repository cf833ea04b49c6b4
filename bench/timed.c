/* timed OUT COMMAND [ARG...]: runs the command with its output thrown away
 * and appends one line to OUT: its wall time and its CPU time (user +
 * system, of the process and all its children and threads) in
 * microseconds, and its exit status. /usr/bin/time counts in hundredths of
 * a second, too coarse for a start-up of a few milliseconds. The command is
 * started with posix_spawn, which shares this process's memory until the
 * exec, so no copy of it is made and torn down on the command's account. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long Microseconds(struct timeval t) { return (long long)t.tv_sec * 1000000 + t.tv_usec; }

int main(int argc, char** argv)
{
    if (argc < 3) {
        fputs("usage: timed OUT COMMAND [ARG...]\n", stderr);
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    extern char** environ;
    pid_t child = 0;
    if (posix_spawnp(&child, argv[2], &actions, NULL, argv + 2, environ) != 0)
        return 127;
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const long long wall = (end.tv_sec - start.tv_sec) * 1000000LL + (end.tv_nsec - start.tv_nsec) / 1000;
    const long long cpu = Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
    FILE* out = fopen(argv[1], "a");
    if (out == NULL)
        return 1;
    fprintf(out, "%lld %lld %d\n", wall, cpu, WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    return fclose(out) != 0;
}
