/* The boundary header is all a C program needs: it compiles alone and drives
 * a call to its reply. */
#include "vesk_engine.h"

#include <stdatomic.h>
#include <stdio.h>
#include <time.h>

static atomic_int replies;
static atomic_llong reply_action = -1;

static bool record(int64_t port, vesk_value *message) {
  if (port == 7 && message->type == VESK_LIST && message->value.as_list.length == 2) {
    atomic_store(&reply_action, message->value.as_list.values[0]->value.as_int64);
  }
  atomic_fetch_add(&replies, 1);
  return true;
}

int main(void) {
  store_post_message_function(record);
  wire_uint_8_list *empty = new_uint_8_list_0(0);
  if (empty == NULL || empty->len != 0 || empty->ptr != NULL) {
    fprintf(stderr, "new_uint_8_list_0(0) should give an empty record\n");
    return 1;
  }
  wire_init_sdk(7);
  for (int i = 0; i < 1000 && atomic_load(&replies) == 0; ++i) {
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  if (atomic_load(&reply_action) != 0) {
    fprintf(stderr, "wire_init_sdk did not reply success on its port\n");
    return 1;
  }
  return 0;
}
