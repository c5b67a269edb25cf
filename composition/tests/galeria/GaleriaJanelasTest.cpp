// Every window built on the base forms, opened over the checkout window on a
// 1024 x 768 and a 1366 x 768 screen: nothing outside the screen, no
// horizontal scroll bar, no text cut (ConferenciaLayout). The 1366 x 768
// pictures are the gallery docs/windows.md shows (KESTRO_ATUALIZAR_DOCS=1
// writes it and its pictures); the window classes are read from the source
// tree, so a new window without its place in the gallery fails here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryFile>
#include <QTextStream>

#include "composition/tests/galeria/Galeria.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/Consulta.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/ConferenciaLayout.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Galeria {

namespace {

// The two screens of the offscreen platform, side by side: each window is
// opened over the checkout window of the screen being tried, so it sizes
// itself for that screen. Set before the application starts (the test main
// leaves an explicit platform alone).
const bool TelasDaGaleria = [] {
    // Runs during static initialisation, before main creates the application. An unset variable
    // counts as offscreen. With any other platform the constant is false, and the layout test
    // stops at its first assertion.
    if (qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")) != QLatin1String("offscreen")) return false;
    // Describes one screen. The height is fixed at 768 and the pixel ratio at 1, so a logical
    // pixel is a picture pixel.
    const auto tela = [](const char* nome, int x, int largura) {
        return QJsonObject{{"name", nome},   {"x", x},           {"y", 0},  {"width", largura}, {"height", 768},
                           {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}};
    };
    // The second screen starts at x 1024, where the first one ends: they cover x 0 to 1023 and
    // 1024 to 2389, with no overlap. A global position therefore belongs to one screen only.
    const QJsonObject configuracao{{"screens", QJsonArray{tela("1024x768", 0, 1024), tela("1366x768", 1024, 1366)}}};
    // Static because QTemporaryFile deletes its file when destroyed, and the platform reads it
    // later, when the application starts.
    static QTemporaryFile arquivo(QDir::tempPath() + QStringLiteral("/kestro-galeria-XXXXXX.json"));
    if (!arquivo.open()) return false;
    arquivo.write(QJsonDocument(configuracao).toJson());
    // The file stays open, so the text must be pushed out of the buffer before another reader
    // opens it by name.
    arquivo.flush();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + arquivo.fileName()).toLocal8Bit());
    return true;
}();

// The order of the lists is the order of the roads on the gallery page, since Galeria() keeps the
// first appearance of a road.
QList<TJanelaGaleria> Todas() {
    QList<TJanelaGaleria> todas;
    for (const auto& lista : {JanelasInicio(), JanelasVenda(), JanelasPagamento(), JanelasCaixa(),
                              JanelasCancelamento(), JanelasFiscais(), JanelasFerramentas()})
        todas += lista;
    return todas;
}

// Finds a screen by its exact size, with the height fixed at 768. The result is null when no
// screen has that size, so callers must check it.
QScreen* Tela(int largura) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().width() == largura && s->geometry().height() == 768) return s;
    return nullptr;
}

// One folder for each width, for example janelas-1024, keeps the two pictures of a window from
// overwriting each other under the same file name. An existing folder is fine for mkpath.
QString PastaGaleria(int largura) {
    const QString pasta = Mensagens::Teste::PastaCapturas() + QStringLiteral("/janelas-%1").arg(largura);
    QDir().mkpath(pasta);
    return pasta;
}

// The window as the operator sees it: a frameless one over the checkout
// window it covers part of.
QImage Imagem(QWidget* janela, QWidget* fundo) {
    // A framed window, a missing background or the checkout window itself is pictured alone. The
    // last case matters for the checkout's own entry, which would otherwise be painted over
    // itself.
    if (!(janela->windowFlags() & Qt::FramelessWindowHint) || !fundo || janela == fundo) return janela->grab().toImage();
    QImage imagem = fundo->grab().toImage();
    QPainter p(&imagem);
    // Goes through global coordinates because the two are separate windows. On the second screen,
    // a window at global (1224, 100) over a background at (1024, 0) is painted at (200, 100).
    p.drawPixmap(fundo->mapFromGlobal(janela->mapToGlobal(QPoint(0, 0))), janela->grab());
    return imagem;
}

// The classes that derive, directly or not, from the base forms, read from
// the program's sources; a class others derive from is shown through them.
QSet<QString> ClassesDasBases() {
    // Captures the class and its first public base without the namespace: "class TFrmX final :
    // public Apresentacao::TFrmBasico" gives TFrmX and TFrmBasico. Classes are then matched by
    // bare name, so two classes of the same name in different namespaces count as one.
    static const QRegularExpression heranca(
        QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:[\w:]*::)?(\w+))"));
    // Maps a base to its direct children, the reverse of how the source states it, so the walk
    // below can go down from the root.
    QMultiMap<QString, QString> filhos;
    const QString raiz = Teste::PastaFontes();
    QDirIterator it(raiz, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString relativo = QDir(raiz).relativeFilePath(caminho);
        // Paths are taken relative to the source root, so a checkout that itself lies under a
        // folder called build or tests is still read. Build output, test code and top-level hidden
        // folders are left out, as their windows have no place in the gallery.
        if (relativo.startsWith(QLatin1String("build")) || relativo.startsWith(QLatin1String("testsupport/")) ||
            relativo.contains(QLatin1String("/tests/")) || relativo.startsWith(QLatin1String(".")))
            continue;
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString texto = QString::fromUtf8(f.readAll());
        for (auto m = heranca.globalMatch(texto); m.hasNext();) {
            const auto c = m.next();
            filhos.insert(c.captured(2), c.captured(1));
        }
    }
    QSet<QString> todas;
    // Walks down from TFrmBasico with a queue. A class enters the queue only the first time it is
    // seen, so a name found twice in the sources neither repeats nor loops.
    QStringList pendentes{QStringLiteral("TFrmBasico")};
    while (!pendentes.isEmpty())
        for (const QString& filho : filhos.values(pendentes.takeFirst()))
            if (!todas.contains(filho)) {
                todas.insert(filho);
                pendentes << filho;
            }
    // Keeps the classes without children. If A derives from TFrmBasico and B from A, the walk
    // finds A and B, and only B is returned.
    QSet<QString> folhas;
    for (const QString& c : todas)
        if (!filhos.contains(c)) folhas.insert(c);
    return folhas;
}

// Builds the whole page as text, without touching a file. The picture links are relative to the
// docs folder, and the second test looks for them in this exact form, so both must change
// together.
QString Galeria(const QList<TJanelaGaleria>& janelas) {
    QString md;
    QTextStream s(&md);
    s << "# The program's windows\n\n"
         "Every window built on the base forms (`foundation/forms`), as the gallery test\n"
         "(`composition/tests/galeria`) opens it over the checkout window on a 1366 x 768\n"
         "screen, grouped by the road that opens it. The same test opens each one on a\n"
         "1024 x 768 screen too and fails on a part outside the screen, a horizontal scroll\n"
         "bar or a cut text; `KESTRO_ATUALIZAR_DOCS=1` writes this page and its pictures.\n";
    // A list and not a set, to keep the roads in the order in which the windows first name them.
    QStringList estradas;
    for (const TJanelaGaleria& j : janelas)
        if (!estradas.contains(j.Estrada)) estradas << j.Estrada;
    for (const QString& estrada : estradas) {
        s << "\n## " << estrada << "\n";
        // Scans the full list again for each road, so windows of one road come together even when
        // they are apart in the list, and keep their relative order.
        for (const TJanelaGaleria& j : janelas)
            if (j.Estrada == estrada)
                s << "\n### " << j.Classe << "\n\n"
                  << j.Caminho << "\n\n![" << j.Classe << "](janelas/" << j.Classe << ".png)\n";
    }
    return md;
}

class GaleriaJanelas : public Mensagens::Teste::TesteComJanelas {};

// Opens the whole gallery once on each screen, with one checkout and one database for both rounds.
// The checks inside the loop are EXPECT, so a faulty window is reported and the next one still
// opens.
TEST_F(GaleriaJanelas, CadaJanelaNasDuasTelasSemCorteNemRolagem) {
    ASSERT_TRUE(TelasDaGaleria);
    QScreen* menor = Tela(1024);
    QScreen* maior = Tela(1366);
    ASSERT_TRUE(menor && maior) << "the offscreen platform did not take the two screens";
    const QList<TJanelaGaleria> janelas = Todas();
    Apresentacao::Teste::TOpcoesTelaTeste opcoes;
    opcoes.ControlaTurno = true;
    Apresentacao::Teste::TTelaPrincipalTeste checkout(opcoes);
    // Lives outside the screen loop because rows inserted in the first round are still in the
    // database in the second. Declared after the checkout, so its objects are destroyed before the
    // checkout they may use.
    std::map<QString, std::shared_ptr<void>> recursos;
    // A sale in progress the checkout window takes back when it starts: three items, one cancelled.
    const QString venda = checkout.AbrirVenda();
    (void)checkout.AdicionarItem(venda, 10, "2", "27.90");
    (void)checkout.AdicionarItem(venda, 20, "1", "8.49");
    (void)checkout.AdicionarItem(venda, 30, "1.5", "18.90");
    // Only the number 1 turns this on. An unset variable reads as 0.
    const bool atualizarDocs = qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1;
    for (QScreen* tela : {menor, maior}) {
        // A new checkout window for each screen, closed by the destructor at the end of the round,
        // before the next one opens.
        TAmbienteGaleria ambiente(checkout, recursos, tela);
        const int largura = tela->geometry().width();
        for (const TJanelaGaleria& j : janelas) {
            SCOPED_TRACE((j.Classe + QStringLiteral(" em %1x768").arg(largura)).toStdString());
            QElapsedTimer relogio;
            relogio.start();
            Mensagens::Teste::TGuardaDialogos guarda;
            // Set by the callback, to tell a window that was checked from an opening that returned
            // without showing anything.
            bool exibida = false;
            // An exception fails this window only, and the loop goes on with the next.
            try {
            j.Abrir(ambiente, [&](QWidget* janela, const QString& pagina) {
                exibida = true;
                // A window on the other screen would have sized itself for the wrong width, and
                // the layout check would then prove nothing about this one.
                EXPECT_EQ(janela->screen(), tela);
                const QStringList problemas = Mensagens::Teste::ProblemasDeLayout(janela);
                EXPECT_TRUE(problemas.isEmpty()) << pagina.toStdString() << "\n"
                                                 << problemas.join(QStringLiteral("\n")).toStdString();
                const QImage imagem = Imagem(janela, ambiente.Tela());
                // Runs of characters outside A-Z, a-z and 0-9 become one hyphen: a page called
                // "Caixa / Turno" is saved as class-Caixa-Turno. The copy is needed because
                // replace changes the string in place and pagina is const.
                const QString nome = pagina.isEmpty() ? j.Classe : j.Classe + u'-' + QString(pagina).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
                const QString arquivo = PastaGaleria(largura) + u'/' + nome + QStringLiteral(".png");
                EXPECT_TRUE(imagem.save(arquivo)) << arquivo.toStdString();
                // The docs take only the unnamed page on the wide screen, so a window has one
                // picture there, named after its class.
                if (atualizarDocs && largura == 1366 && pagina.isEmpty()) {
                    const QString docs = Teste::PastaFontes() + QStringLiteral("/docs/janelas");
                    QDir().mkpath(docs);
                    // The result is not checked, since a new window has no old picture to remove.
                    QFile::remove(docs + u'/' + j.Classe + QStringLiteral(".png"));
                    EXPECT_TRUE(imagem.save(docs + u'/' + j.Classe + QStringLiteral(".png")));
                }
            });
            } catch (const std::exception& e) {
                ADD_FAILURE() << "a janela nao abriu: " << e.what();
            }
            EXPECT_TRUE(exibida) << "a janela nao foi exibida";
            // The clock started before the opening, so the five seconds also cover the layout
            // checks and the saving of the pictures, for all the pages of an entry together.
            EXPECT_LT(relogio.elapsed(), 5000) << "a janela demorou a abrir";
        }
    }
    // Written after both rounds, from the same list that was opened. Failed EXPECT checks above do
    // not prevent it.
    if (atualizarDocs) {
        QFile f(Teste::PastaFontes() + QStringLiteral("/docs/windows.md"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Galeria(janelas).toUtf8());
    }
}

// Compares three things without opening a window: the classes in the sources, the entries of the
// gallery, and the page with its pictures on disk. A new window thus needs an entry and a fresh
// run that writes the docs.
TEST_F(GaleriaJanelas, CadaClasseDasBasesTemSuaFotoNaGaleria) {
    const QSet<QString> classes = ClassesDasBases();
    // An empty set would let the loop over the classes pass without checking anything, so a
    // minimum size is required first.
    ASSERT_GT(classes.size(), 40) << "the source tree was not read";
    QSet<QString> naGaleria;
    for (const TJanelaGaleria& j : Todas()) {
        // The class name is also the picture's file name, so a second entry would overwrite the
        // first one's picture.
        EXPECT_FALSE(naGaleria.contains(j.Classe)) << "twice in the gallery: " << j.Classe.toStdString();
        naGaleria.insert(j.Classe);
        // Also fails for a class that others derive from, as ClassesDasBases returns only the last
        // ones of each line.
        EXPECT_TRUE(classes.contains(j.Classe)) << "no such window class: " << j.Classe.toStdString();
    }
    QFile f(Teste::PastaFontes() + QStringLiteral("/docs/windows.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString galeria = QString::fromUtf8(f.readAll());
    for (const QString& classe : classes) {
        EXPECT_TRUE(naGaleria.contains(classe)) << "a window the gallery does not open: " << classe.toStdString();
        const QString foto = QStringLiteral("janelas/%1.png").arg(classe);
        // Searches for the end of the image link, "](janelas/TFrmX.png)". The brackets and the
        // extension keep a class whose name begins another's from matching that other one's link.
        EXPECT_TRUE(galeria.contains(QStringLiteral("](%1)").arg(foto))) << "docs/windows.md lacks " << foto.toStdString();
        EXPECT_TRUE(QFile::exists(Teste::PastaFontes() + QStringLiteral("/docs/") + foto)) << foto.toStdString();
    }
}

} // namespace

// Lets pending layout, paint and timer events run for about ms milliseconds. The body runs before
// the time is tested, so even 0 gives one round.
void Assentar(int ms) {
    QElapsedTimer relogio;
    relogio.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Deletions asked for with deleteLater are sent explicitly, because processEvents alone
        // can leave them waiting when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (relogio.elapsed() < ms);
}

// Opens a checkout window on the given screen and returns once it has started or ten seconds have
// passed. The checkout and the resources are kept by reference, so both must outlive this object.
TAmbienteGaleria::TAmbienteGaleria(Apresentacao::Teste::TTelaPrincipalTeste& checkout,
                                   std::map<QString, std::shared_ptr<void>>& recursos, QScreen* tela)
    : Checkout(checkout), FRecursos(recursos) {
    FTela = checkout.CriarTela();
    FTela->DefinirArgumentos({QStringLiteral("Kestro_VevUvu")});
    // Screen and geometry are set before the window is shown, so it is maximised on the screen
    // being tried and not on the primary one.
    FTela->setScreen(tela);
    FTela->setGeometry(tela->availableGeometry());
    bool iniciada = false;
    // Connected before the window is shown, so a start that finishes during showMaximized is not
    // missed.
    QObject::connect(FTela.get(), &Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    FTela->showMaximized();
    QElapsedTimer relogio;
    relogio.start();
    while (!iniciada && relogio.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A non-fatal check, since gtest's fatal assertions cannot be used in a constructor. After a
    // failure the object is still built.
    EXPECT_TRUE(iniciada) << "the checkout window did not start";
    Assentar(100);
}

// Closes the window, destroys it, and only then lets the events run, so that deletions it left
// pending happen while the checkout still exists.
TAmbienteGaleria::~TAmbienteGaleria() {
    if (FTela) {
        FTela->SetDesligarComputador(true);
        FTela->close();
    }
    FTela.reset();
    Assentar();
}

// The connection belongs to the checkout's module and is dereferenced unchecked, so the module
// must already have one.
BancoDados::TConexao& TAmbienteGaleria::Conexao() const { return *Checkout.Modulo->ConexaoDatasets(); }

// Runs the query on the checkout's connection and copies the rows into a list that callers can
// keep after the query is gone.
QList<BancoDados::TRegistro> TAmbienteGaleria::Registros(const QString& sql) const {
    const auto registros = Infraestrutura::AbrirConsulta(Conexao(), sql).Registros();
    return QList<BancoDados::TRegistro>(registros.begin(), registros.end());
}

// Read from the checkout's selection on each call, so callbacks that use it follow the current
// sale.
QString TAmbienteGaleria::Venda() const { return Checkout.Selecao.ID(); }

} // namespace Kestro::PDV::Galeria
