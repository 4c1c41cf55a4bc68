/* The second definition of pt, with a wide variable. */
struct pt {
    float x;
    float y;
};

void mw(float k, float *out)
{
    struct pt q;
    q.x = k * 100.0f;
    q.y = k;
    *out = q.x + q.y;
}
