/*
 * Checks that SetReceiveBufferSize fails on a closed socket and enlarges the kernel's buffer on an
 * open one.
 */
#include "Platform/Net/UdpSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

TEST(UdpSocketReceiveBuffer, GrowsWhenAskedAndNeedsAnOpenSocket)
{
    Platform::Net::UdpSocket socket;
    EXPECT_FALSE(socket.SetReceiveBufferSize(1 << 20));
    ASSERT_TRUE(socket.Open(Platform::Net::LoopbackAddress, 0));
    int before = 0;
    socklen_t length = sizeof before;
    ASSERT_EQ(getsockopt(socket.Handle(), SOL_SOCKET, SO_RCVBUF, &before, &length), 0);
    ASSERT_TRUE(socket.SetReceiveBufferSize(before * 2));
    int after = 0;
    ASSERT_EQ(getsockopt(socket.Handle(), SOL_SOCKET, SO_RCVBUF, &after, &length), 0);
    // Compares for growth, not an exact size, because the kernel may adjust or cap the request.
    EXPECT_GT(after, before);
}
