#include "WebFixture.h"

using namespace web_testing;

namespace {

// An 8 x 8 blue JPEG, made for this test.
std::string TinyJpeg() {
    const char* hex =
        "ffd8ffe000104a46494600010100000100010000ffdb00430006040506050406060506070706080a100a0a09090a140e0f0c1017141818"
        "171416161a1d251f1a1b231c1616202c20232627292a29191f2d302d283025282928ffdb0043010707070a080a"
        "130a0a13281a161a2828282828282828282828282828282828282828282828282828282828282828282828282828282828282828282828"
        "282828ffc00011080008000803012200021101031101ffc4001500010100000000000000000000000000000005"
        "ffc40014100100000000000000000000000000000000ffc4001501010100000000000000000000000000000607ffc40014110100000000"
        "000000000000000000000000ffda000c03010002110311003f0094028424ffd9";
    std::string bytes;
    // Two hex digits make one byte, hence the step of 2. Testing both p[0] and p[1] ends the loop
    // at the terminator and keeps a lone last digit from being read as a pair.
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return bytes;
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The path and query of an absolute address this service handed out.
std::string PathOf(const std::string& address, const std::string& base) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // failed EXPECT does not leave the function: an address shorter than base then makes substr
    // throw.
    EXPECT_EQ(address.rfind(base, 0), 0u) << address << " is not below " << base;
    return address.substr(base.size());
}

}  // namespace

TEST_F(WebTest, PlayerWithoutPictureGetsTheDefaultOne) {
    Account a = Guest();
    Account b = Guest();
    // One id belongs to a guest who has uploaded nothing, the other to no account made here; both
    // must lead to a picture that can be fetched.
    for (const std::string& id : {b.playerId, std::string("bot3")}) {
        Reply r = Post("/api/players/profile-image/get", {{"player_id", id}}, a.token);
        ASSERT_EQ(r.status, 200) << r.body;
        Reply picture = Get(PathOf(r.data()["image"], server_->address()));
        EXPECT_EQ(picture.status, 200);
        EXPECT_EQ(picture.contentType, "image/png");
        EXPECT_EQ(picture.body.substr(0, 8), kPngSignature);
    }
    EXPECT_EQ(Post("/api/players/profile-image/get", {{"player_id", b.playerId}}).status, 401);
}

TEST_P(OnEachDatabase, UploadedPictureIsServedWithTheTypeOfItsContent) {
    Account a = Guest();
    Account viewer = Guest();
    std::string png = Get("/banners/1.png").body;
    struct Case {
        const char* what;
        std::string bytes, declared, served;
    } cases[] = {
        {"PNG", png, "image/png", "image/png"},
        {"JPEG", TinyJpeg(), "image/jpeg", "image/jpeg"},
        {"JPEG sent as PNG", TinyJpeg(), "image/png", "image/jpeg"},
        {"PNG of 17 KB sent as a form", png, "application/x-www-form-urlencoded", "image/png"},
    };
    std::string lastAddress;
    for (const Case& c : cases) {
        Reply up = PostBody("/api/players/profile-image", c.bytes, c.declared, a.token);
        ASSERT_EQ(up.status, 200) << c.what << ": " << up.body;
        Reply where = Post("/api/players/profile-image/get", {{"player_id", a.playerId}}, viewer.token);
        ASSERT_EQ(where.status, 200);
        std::string address = where.data()["image"];
        EXPECT_EQ(address, up.data()["image"]) << c.what;
        EXPECT_NE(address, lastAddress) << "a new picture has a new address";
        lastAddress = address;
        Reply picture = Get(PathOf(address, server_->address()));
        EXPECT_EQ(picture.status, 200) << c.what;
        EXPECT_EQ(picture.contentType, c.served) << c.what;
        EXPECT_EQ(picture.body, c.bytes) << c.what;
    }
}

// A picture whose header claims a size: a PNG's IHDR, a JPEG's frame header.
std::string PngClaiming(std::string png, std::uint32_t w, std::uint32_t h) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    return png;
}

std::string JpegClaiming(std::uint16_t w, std::uint16_t h) {
    std::string jpeg = TinyJpeg();
    std::size_t sof = jpeg.find(std::string("\xff\xc0\x00\x11\x08", 5));
    jpeg[sof + 5] = static_cast<char>(h >> 8), jpeg[sof + 6] = static_cast<char>(h);
    jpeg[sof + 7] = static_cast<char>(w >> 8), jpeg[sof + 8] = static_cast<char>(w);
    return jpeg;
}

TEST_F(WebTest, UploadThatIsNoPictureOrTooLargeIsRefused) {
    Account a = Guest();
    std::string tooLarge = kPngSignature + std::string(4, '\0') + "IHDR" + std::string(300 * 1024, '\0');
    std::string png = Get("/banners/1.png").body;
    struct Case {
        const char* what;
        std::string bytes, declared;
        int status;
    } cases[] = {
        {"text called a PNG", "hello, this is not a picture", "image/png", 415},
        {"GIF", "GIF89a\x01\x00\x01\x00", "image/jpeg", 415},
        {"empty", "", "image/png", 415},
        {"over 256 KiB", tooLarge, "image/png", 413},
        // Small files that would decode to huge pictures are refused unread.
        {"PNG claiming 20000 x 20000", PngClaiming(png, 20000, 20000), "image/png", 422},
        {"PNG claiming 0 x 0", PngClaiming(png, 0, 0), "image/png", 422},
        {"JPEG claiming 30000 x 8", JpegClaiming(30000, 8), "image/jpeg", 422},
        {"JPEG with no frame header", TinyJpeg().substr(0, 20), "image/jpeg", 415},
    };
    for (const Case& c : cases) {
        Reply r = PostBody("/api/players/profile-image", c.bytes, c.declared, a.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_TRUE(r.json.contains("error")) << c.what;
    }
    Reply where = Post("/api/players/profile-image/get", {{"player_id", a.playerId}}, a.token);
    EXPECT_NE(std::string(where.data()["image"]).find("default"), std::string::npos) << where.body;
    EXPECT_EQ(PostBody("/api/players/profile-image", TinyJpeg(), "image/jpeg", "").status, 401);
}

TEST_F(WebTest, BannersArePictures) {
    std::string first;
    for (const char* path : {"/banners/1.png", "/banners/2.png"}) {
        Reply r = Get(path);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.contentType, "image/png") << path;
        EXPECT_EQ(r.body.substr(0, 8), kPngSignature) << path;
        EXPECT_NE(r.body, first) << "the two banners differ";
        first = r.body;
    }
    EXPECT_EQ(Get("/banners/3.png").status, 404);
}

// All pictures together have a quota: past it an upload gets 507, while a
// player who replaces a picture needs only the difference.
TEST_P(OnEachDatabase, PicturesStopAtTheirQuota) {
    std::string png = Get("/banners/1.png").body;
    Start({"--picture-quota", std::to_string(png.size() * 2 + 100)});
    Account a = Guest(), b = Guest(), c = Guest();
    EXPECT_EQ(PostBody("/api/players/profile-image", png, "image/png", a.token).status, 200);
    EXPECT_EQ(PostBody("/api/players/profile-image", png, "image/png", b.token).status, 200);
    Reply full = PostBody("/api/players/profile-image", png, "image/png", c.token);
    EXPECT_EQ(full.status, 507) << full.body;
    EXPECT_EQ(PostBody("/api/players/profile-image", png, "image/png", a.token).status, 200);
    Reply where = Post("/api/players/profile-image/get", {{"player_id", c.playerId}}, c.token);
    EXPECT_NE(std::string(where.data()["image"]).find("default"), std::string::npos);
}
