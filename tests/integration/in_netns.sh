#!/bin/sh
# Runs a command in a new network namespace with loopback up and 10.213.7.2 added to it, so that
# the program under test announces nothing on the machine's networks and a client bound to
# 10.213.7.2 looks like a phone.
exec unshare -n sh -c 'ip link set lo up && ip addr add 10.213.7.2/32 dev lo && exec "$@"' sh "$@"
