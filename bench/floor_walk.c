/* The floor for a compare-only run: the least work a program must do to look
 * at every entry of two trees the way mirvex compares them, and nothing more.
 *
 *   floor_walk SIDE1 SIDE2 [THREADS]
 *
 * Every folder of side 1 is read once; each of its entries is looked up with
 * one fstatat (not following links) relative to the open folder on side 1 and
 * one relative to the matching folder on side 2, which is opened with openat.
 * No log, no decisions: it prints only the number of entries it looked up, so
 * a run can be checked against the tree.
 *
 * Without THREADS, sub-folders are walked in turn, one look-up at a time, as
 * a plain walk does. With THREADS, the same look-ups are shared out among
 * that many threads, each taking the next folder pair as it is free, in no
 * order: the least a walk with a look-ahead can take on the machine, where
 * the walk must also keep the log's order and write it.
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

static atomic_ullong entries;
static int threads; /* 0: one walk, in turn */

/* Folder pairs waiting for a thread, and the threads walking one (which may
 * add more). */
struct pair {
    int fd1, fd2;
};
static struct pair* queue;
static size_t queued, capacity;
static int busy, failed;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;

static int walk(int fd1, int fd2);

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

/* A sub-folder pair found: walked now, or left to the next free thread. */
static int found(int sub1, int sub2) {
    if (threads == 0)
        return walk(sub1, sub2);
    pthread_mutex_lock(&lock);
    push(sub1, sub2);
    pthread_mutex_unlock(&lock);
    return 0;
}

/* Walks the folder held open as fd1 (side 1) and its match fd2 (side 2, or
 * -1 when side 2 has no such folder). Takes ownership of both. */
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
            if (found(sub1, sub2) != 0)
                status = -1;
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
            break; /* nothing left, and nobody can add more */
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
    if (argc == 4)
        threads = atoi(argv[3]);
    if ((argc != 3 && argc != 4) || (argc == 4 && (threads < 1 || threads > 256))) {
        fprintf(stderr, "usage: floor_walk SIDE1 SIDE2 [THREADS (1 to 256)]\n");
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
    int status = 0;
    if (threads == 0) {
        status = walk(fd1, fd2);
    } else {
        push(fd1, fd2);
        pthread_t ids[256];
        for (int i = 0; i < threads; ++i) {
            if (pthread_create(&ids[i], NULL, work, NULL) != 0) {
                fprintf(stderr, "floor_walk: cannot start a thread\n");
                return 1;
            }
        }
        for (int i = 0; i < threads; ++i)
            pthread_join(ids[i], NULL);
        status = failed ? -1 : 0;
    }
    printf("%llu\n", (unsigned long long)atomic_load(&entries));
    return status == 0 ? 0 : 1;
}
