/*
 * Does the crash-point driver's work that does not depend on the world's type: picking the passes
 * to kill, settling a world, judging its ends and taking a way out in a second run of this test
 * binary. Parent and child meet in two places: a JSON request file whose path travels in an
 * environment variable, and a marker line on standard output. TomarEmProcesso writes the request
 * and PedidoDeSaida reads it in the child; RelatarSaida prints the marker and FalhaDaSaida
 * interprets it back in the parent. Kestro and standard exceptions raised while settling, reading
 * or acting become fault texts, so a bad pass is recorded and the next can still run.
 */
#include "testsupport/EstradaPontosFalha.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"

namespace Kestro::Teste {

QStringList PassagensDaListagem(const QStringList& listados) {
    // A name's count starts at zero and is raised before use, so passes are numbered from 1 in
    // listing order: a, b, a gives a:1, b:1, a:2.
    std::map<QString, int> vezes;
    QStringList passagens;
    for (const QString& ponto : listados)
        passagens << ponto + u':' + QString::number(++vezes[ponto]);
    return passagens;
}

bool MatrizInteira() { return qEnvironmentVariableIntValue("KESTRO_PONTOS_FALHA_MATRIZ") == 1; }

quint32 SementePontosFalha() {
    // The static initialiser runs once per process, even with several threads calling, so the seed
    // stays the same and its line is printed once.
    static const quint32 semente = [] {
        QString origem;
        bool ok = false;
        quint32 s = qEnvironmentVariable("KESTRO_PONTOS_FALHA_SEMENTE").toUInt(&ok);
        if (ok) {
            origem = QStringLiteral("KESTRO_PONTOS_FALHA_SEMENTE");
        } else {
            QProcess git;
            git.start(QStringLiteral("git"), {QStringLiteral("-C"), PastaFontes(), QStringLiteral("rev-parse"),
                                              QStringLiteral("HEAD")});
            // If git cannot start or takes over ten seconds, the commit stays empty, the parse
            // below fails and the seed falls back to 0.
            const QByteArray commit =
                git.waitForFinished(10000) ? git.readAllStandardOutput().trimmed() : QByteArray();
            // Eight hexadecimal digits are 32 bits, which is what a quint32 holds; a longer prefix
            // could overflow and fail the parse.
            s = commit.left(8).toUInt(&ok, 16);
            origem = ok ? QStringLiteral("commit ") + QString::fromLatin1(commit.left(12)) : QStringLiteral("fixa");
            if (!ok) s = 0;
        }
        std::printf("[pontos de falha] semente %u (%s); KESTRO_PONTOS_FALHA_SEMENTE=%u reproduz esta amostra\n", s,
                    origem.toUtf8().constData(), s);
        std::fflush(stdout);
        return s;
    }();
    return semente;
}

QStringList EscolherPassagens(const QString& estrada, const QStringList& passagens, bool inteira, int amostra) {
    if (inteira || MatrizInteira() || passagens.size() <= amostra) return passagens;
    // The road's name is mixed into the seed so that roads sharing one seed draw their own
    // samples.
    std::mt19937 gerador(SementePontosFalha() ^ static_cast<quint32>(qHash(estrada)));
    std::vector<int> indices(static_cast<size_t>(passagens.size()));
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i);
    std::shuffle(indices.begin(), indices.end(), gerador);
    // This can only shrink the list, since sizes up to amostra returned earlier. With ten passes
    // and a sample of 3, a shuffle starting 7, 2, 5 keeps those and sorts them to 2, 5, 7.
    indices.resize(static_cast<size_t>(amostra));
    std::sort(indices.begin(), indices.end()); // in road order
    QStringList escolhidas;
    for (int i : indices) escolhidas << passagens[i];
    return escolhidas;
}

void RegistrarDesfecho(const QString& estrada, const TDesfechoPonto& d) {
    QString desfecho = d.Desfecho;
    if (!d.Falhas.isEmpty()) desfecho += QStringLiteral(" FALHA: ") + d.Falhas.join(QStringLiteral("; "));
    // Fault texts may span lines; without this they would break the table's rule of one line and
    // three tab-separated columns per outcome.
    desfecho.replace(u'\n', u' ').replace(u'\t', u' ');
    const QByteArray linha = (estrada + u'\t' + d.Ponto + u'\t' + desfecho).toUtf8() + '\n';
    std::printf("[pontos de falha] %s", linha.constData());
    std::fflush(stdout);
    const QString tabela = qEnvironmentVariable("KESTRO_PONTOS_FALHA_TABELA");
    if (tabela.isEmpty()) return;
    // Keeps threads of this process from appending at the same time.
    static std::mutex trava;
    std::lock_guard guarda(trava);
    QFile f(tabela);
    if (f.open(QIODevice::Append)) f.write(linha);
}

void ExigirSemFalhas(const std::vector<TDesfechoPonto>& desfechos) {
    // EXPECT rather than ASSERT, so that every faulty pass is reported and not just the first.
    for (const TDesfechoPonto& d : desfechos)
        EXPECT_TRUE(d.Falhas.isEmpty()) << d.Ponto.toStdString() << ": " << d.Falhas.join(u'\n').toStdString();
}

namespace Detalhe {

QString Assentar(IMundoEstrada& mundo, bool reiniciar) {
    QElapsedTimer relogio;
    relogio.start();
    try {
        if (reiniciar) mundo.Reiniciar();
        QString anterior = mundo.Rodada();
        int semMudanca = 0;
        // Two equal comparisons in a row are needed, and any change resets the count: answers A,
        // B, B, B settle on the fourth round.
        while (semMudanca < 2) {
            // The limit is checked between rounds, so a round already under way is not
            // interrupted.
            if (relogio.elapsed() > LimiteAssentarMs)
                return QStringLiteral("nao assentou em %1 ms: %2").arg(LimiteAssentarMs).arg(anterior);
            const QString agora = mundo.Rodada();
            semMudanca = agora == anterior ? semMudanca + 1 : 0;
            anterior = agora;
        }
    } catch (const Kestro::Exception& e) {
        return QStringLiteral("a retomada falhou: ") + e.Mensagem();
    } catch (const std::exception& e) {
        return QStringLiteral("a retomada falhou: ") + QString::fromUtf8(e.what());
    }
    return {};
}

QString NomeDoEstado(IMundoEstrada& mundo, QStringList& falhas) {
    try {
        return mundo.Estado();
    } catch (const Kestro::Exception& e) {
        falhas << QStringLiteral("o estado nao se le: ") + e.Mensagem();
    } catch (const std::exception& e) {
        falhas << QStringLiteral("o estado nao se le: ") + QString::fromUtf8(e.what());
    }
    // Not empty on purpose: an empty state means the road finished by itself, and the caller would
    // then judge it as concluded.
    return QStringLiteral("(ilegivel)");
}

QString Tomar(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const Kestro::Exception& e) {
        return e.Mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QStringList FinsErrados(IMundoEstrada& mundo, const QString& fim, const std::function<QStringList()>& conferir,
                        bool saidaTomada) {
    QStringList errados;
    // Each reading has its own guard, so a world whose records cannot be read still gets the way
    // out's own check below.
    const auto ler = [&](const std::function<QStringList()>& leitura) {
        try {
            for (const QString& e : leitura()) errados << QStringLiteral("fim errado: ") + e;
        } catch (const Kestro::Exception& e) {
            errados << QStringLiteral("o fim nao se le: ") + e.Mensagem();
        } catch (const std::exception& e) {
            errados << QStringLiteral("o fim nao se le: ") + QString::fromUtf8(e.what());
        }
    };
    ler([&] { return mundo.FinsErrados(); });
    if (!saidaTomada) return errados;
    if (fim.isEmpty() || !conferir) {
        errados << QStringLiteral("a saida nao declara o fim que da nem como conferi-lo");
        return errados;
    }
    // The stated end goes in front of each mismatch: end F with mismatch m is reported as "fim
    // errado: F: m".
    ler([&] {
        QStringList r;
        for (const QString& e : conferir()) r << fim + QStringLiteral(": ") + e;
        return r;
    });
    return errados;
}

namespace {
constexpr char VariavelSaida[] = "KESTRO_ESTRADA_SAIDA";
constexpr char SaidaTerminou[] = "[saida] terminou";
constexpr char SaidaFalhou[] = "[saida] falhou: ";
} // namespace

// A missing, unreadable or malformed request gives an empty object, which the driver takes as an
// ordinary run. The name is compared so that a test running several roads answers the request in
// the one it names.
QJsonObject PedidoDeSaida(const QString& estrada) {
    const QString arquivo = qEnvironmentVariable(VariavelSaida);
    if (arquivo.isEmpty()) return {};
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QJsonObject pedido = QJsonDocument::fromJson(f.readAll()).object();
    return pedido.value(QStringLiteral("estrada")).toString() == estrada ? pedido : QJsonObject();
}

void RelatarSaida(const QString& falha) {
    // FalhaDaSaida reads the message up to the first line break, so the text must fit on one line.
    const QByteArray linha = falha.isEmpty() ? QByteArray(SaidaTerminou)
                                             : QByteArray(SaidaFalhou) + QString(falha).replace(u'\n', u' ').toUtf8();
    std::printf("%s\n", linha.constData());
    std::fflush(stdout);
}

TExecucaoArmada TomarEmProcesso(IMundoEstrada& mundo, const QString& estrada, const QString& estado,
                                const QString& ponto) {
    const QString pasta = NovaPastaTemporaria(QStringLiteral("kestro-saida"));
    const QString arquivo = pasta + QStringLiteral("/pedido.json");
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("estrada"), estrada},
                                          {QStringLiteral("estado"), estado},
                                          {QStringLiteral("mundo"), mundo.Descricao()}})
                    .toJson());
    f.close();
    // Comes after Descricao has been written to the request and before the child starts, since the
    // child may need what this process still holds.
    mundo.SoltarMundo();
    const ::testing::TestInfo* teste = ::testing::UnitTest::GetInstance()->current_test_info();
    // The child runs this same test again; on reaching the driver it finds the request and takes
    // the way out instead of walking the road.
    const QString filtro =
        teste ? QString::fromUtf8(teste->test_suite_name()) + u'.' + QString::fromUtf8(teste->name()) : QString();
    // The folders it makes go with this one's, also when it is killed.
    const QString pastas = pasta + QStringLiteral("/pastas");
    (void)QDir().mkpath(pastas);
    return ExecutarComPontoFalha(
        QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filtro}, ponto,
        {QLatin1String(VariavelSaida) + u'=' + arquivo, QStringLiteral("KESTRO_TESTE_PASTAS_EM=") + pastas});
}

QString FalhaDaSaida(const TExecucaoArmada& r) {
    const QString saida = QString::fromUtf8(r.Saida);
    // The marker is looked for before the death, so a way out that reported its end counts as
    // ended whatever happened to the process afterwards.
    if (saida.contains(QLatin1String(SaidaTerminou))) return {};
    // sizeof counts the terminating null, hence the minus one: the 16-character marker has size
    // 17, and the message starts right after it.
    if (const qsizetype i = saida.indexOf(QLatin1String(SaidaFalhou)); i >= 0)
        return saida.mid(i + qsizetype(sizeof(SaidaFalhou)) - 1).section(u'\n', 0, 0);
    // Morto is set only when the listing has entries, so there is a last point to name.
    if (r.Morto) return QStringLiteral("morta em ") + r.Pontos.value(r.Pontos.size() - 1);
    return QStringLiteral("terminou sem relatar: ") + saida.right(400);
}

// Asking for the seed here prints its line even when the road runs whole and no sample is drawn.
void AnunciarEstrada(const QString& estrada, int listados, int escolhidos) {
    (void)SementePontosFalha();
    std::printf("[pontos de falha] %s: %d passagens listadas, %d mortas nesta execucao; cada retomada assenta em ate "
                "%lld ms\n",
                estrada.toUtf8().constData(), listados, escolhidos, static_cast<long long>(LimiteAssentarMs));
    std::fflush(stdout);
}

} // namespace Detalhe

} // namespace Kestro::Teste
