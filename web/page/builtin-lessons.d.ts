// The lessons that come with the program (lesson/builtin/), put into the page's script by
// web/page/build.mjs: each file's name and its text, in the order of their names.
declare module "builtin-lessons" {
  const lessons: { name: string; text: string }[];
  export default lessons;
}
