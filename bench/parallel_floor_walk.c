/* The floor for a compare-only run with threads: the least work of
 * floor_walk.c, the same look-ups, shared out among several threads, each
 * taking the next folder pair as it is free, in no order. It is the least a
 * walk with a look-ahead can take on the machine, where the walk must also
 * keep the log's order and write it.
 *
 *   parallel_floor_walk SIDE1 SIDE2 THREADS
 *
 * It prints the number of entries it looked up, as floor_walk does.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

struct pair {
    int fd1, fd2; /* fd2 is -1 when side 2 has no such folder */
};

static struct pair* queue;
static size_t queued, capacity;
static int busy; /* threads walking a pair: they may queue more */
static int failed;
static atomic_ullong entries;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;

/* Called with the lock held. */
static void push(int fd1, int fd2) {
    if (queued == capacity) {
        capacity = capacity ? 2 * capacity : 1024;
        queue = realloc(queue, capacity * sizeof *queue);
        if (queue == NULL) {
            perror("realloc");
            exit(1);
        }
    }
    queue[queued++] = (struct pair){fd1, fd2};
    pthread_cond_signal(&more);
}

/* Looks up every entry of one folder pair, queueing its sub-folders; takes
 * ownership of both descriptors. */
static int walk(int fd1, int fd2) {
    DIR* dir = fdopendir(fd1);
    if (dir == NULL) {
        perror("fdopendir");
        close(fd1);
        if (fd2 >= 0)
            close(fd2);
        return -1;
    }
    int status = 0;
    for (;;) {
        errno = 0;
        const struct dirent* e = readdir(dir);
        if (e == NULL)
            break;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat s1, s2;
        if (fstatat(fd1, name, &s1, AT_SYMLINK_NOFOLLOW) != 0) {
            perror(name);
            status = -1;
            continue;
        }
        atomic_fetch_add_explicit(&entries, 1, memory_order_relaxed);
        int found2 = fd2 >= 0 && fstatat(fd2, name, &s2, AT_SYMLINK_NOFOLLOW) == 0;
        if (S_ISDIR(s1.st_mode)) {
            int sub1 = openat(fd1, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub1 < 0) {
                perror(name);
                status = -1;
                continue;
            }
            int sub2 = -1;
            if (found2 && S_ISDIR(s2.st_mode))
                sub2 = openat(fd2, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            pthread_mutex_lock(&lock);
            push(sub1, sub2);
            pthread_mutex_unlock(&lock);
        }
    }
    if (errno != 0) {
        perror("readdir");
        status = -1;
    }
    closedir(dir);
    if (fd2 >= 0)
        close(fd2);
    return status;
}

static void* work(void* unused) {
    (void)unused;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (queued == 0 && busy > 0)
            pthread_cond_wait(&more, &lock);
        if (queued == 0)
            break; /* nothing left, and nobody can queue more */
        struct pair p = queue[--queued];
        ++busy;
        pthread_mutex_unlock(&lock);
        int status = walk(p.fd1, p.fd2);
        pthread_mutex_lock(&lock);
        --busy;
        if (status != 0)
            failed = 1;
        if (queued == 0 && busy == 0)
            pthread_cond_broadcast(&more);
    }
    pthread_mutex_unlock(&lock);
    return NULL;
}

int main(int argc, char** argv) {
    int threads = argc == 4 ? atoi(argv[3]) : 0;
    if (threads < 1 || threads > 256) {
        fprintf(stderr, "usage: parallel_floor_walk SIDE1 SIDE2 THREADS (1 to 256)\n");
        return 2;
    }
    int fd1 = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd1 < 0) {
        perror(argv[1]);
        return 1;
    }
    int fd2 = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd2 < 0) {
        perror(argv[2]);
        close(fd1);
        return 1;
    }
    push(fd1, fd2);
    pthread_t ids[256];
    for (int i = 0; i < threads; ++i) {
        if (pthread_create(&ids[i], NULL, work, NULL) != 0) {
            fprintf(stderr, "parallel_floor_walk: cannot start a thread\n");
            return 1;
        }
    }
    for (int i = 0; i < threads; ++i)
        pthread_join(ids[i], NULL);
    printf("%llu\n", (unsigned long long)atomic_load(&entries));
    return failed ? 1 : 0;
}
