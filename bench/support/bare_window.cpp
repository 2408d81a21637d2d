// The least a window-library program does to show a picture: a window of the
// runtime's first size (or WIDTHxHEIGHT given as its argument), cleared to
// one colour and swapped once, then the event loop. The start-up benchmark's
// baseline.
#include <GL/freeglut.h>

#include <cstdio>

namespace {
void draw() {
    glClearColor(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}
}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    int width = 640, height = 400;
    if (argc > 1) sscanf(argv[1], "%dx%d", &width, &height);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(width, height);
    glutCreateWindow("Untitled");
    glutDisplayFunc(draw);
    glutMainLoop();
}
