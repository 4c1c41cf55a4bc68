/* The module function reads and writes the global g. */
float g = 0.5f;

void step(float k)
{
    g = g * k + 0.25f;
}
