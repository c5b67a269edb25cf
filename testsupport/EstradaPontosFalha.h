#pragma once
// Kills a road at every crash point it passes, in turn. For one road (a
// helper program of the test build, its settling, its invariants against the
// peers' own records) the driver runs it once listing its points, then once
// per pass of each listed point: killed there, a fresh start over what the
// dead process left (its start-up recovery, then scheduler rounds until two
// rounds change nothing, within a printed limit), the state it stops in
// ended by its way out, then the invariants. It knows nothing of the road's
// steps beyond the listing: a point added later is killed by the next run.
//
// Which passes run: every one when the road runs whole (the roads CI always
// runs whole, or KESTRO_PONTOS_FALHA_MATRIZ=1), otherwise a sample drawn from
// a seed (KESTRO_PONTOS_FALHA_SEMENTE, else the source tree's commit),
// printed so that a failure is reproduced by its seed.
// KESTRO_PONTOS_FALHA_TABELA=file appends "road<TAB>point<TAB>outcome" lines.
#include <QString>
#include <algorithm>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

// The world of one run of a road: its peers, its database, its files.
class IMundoEstrada {
public:
    virtual ~IMundoEstrada() = default;
    // Runs the road's helper program killed at `ponto` ("name:n"); an empty
    // `ponto` runs it to its end, listing its points.
    virtual TExecucaoArmada Percorrer(const QString& ponto) = 0;
    // A fresh process over what the dead one left, with its start-up recovery.
    virtual void Reiniciar() = 0;
    // One scheduler round; what the peers' and the program's records hold
    // after it (two equal answers in a row: the round changed nothing).
    virtual QString Rodada() = 0;
    // The state the road stopped in, as a person is told of it (an
    // intervention row, a start-up notice, a panel entry); empty when the
    // road finished by itself.
    virtual QString Estado() = 0;
    // Each invariant the peers' own records break, by name.
    virtual QStringList Invariantes() = 0;
    // Each end the customer or the shop did not want, read from the peers'
    // records once the pass is over (an authorised sale cancelled, a refund
    // or a charge the acquirer does not hold, a confirmed charge without its
    // NFC-e, a confirmed operation whose copies cannot be printed); the
    // driver reports each as "fim errado: ...".
    virtual QStringList FinsErrados() { return {}; }
};

// One way out: the state, the window action or module call that ends it, the
// evidence the person taking it gives, and the end it gives with the check of
// that end against the peers' records (each mismatch named; none when the end
// is the one stated). A way out taken without both fails its pass.
template <class TMundo>
struct TSaidaEstado {
    TSaidaEstado(QString estado, QString acao, QString evidencia, std::function<void(TMundo&)> tomar,
                 QString fim = {}, std::function<QStringList(TMundo&)> conferirFim = {})
        : Estado(std::move(estado)), Acao(std::move(acao)), Evidencia(std::move(evidencia)),
          Tomar(std::move(tomar)), Fim(std::move(fim)), ConferirFim(std::move(conferirFim)) {}
    QString Estado;
    QString Acao;
    QString Evidencia;
    std::function<void(TMundo&)> Tomar;
    QString Fim;
    std::function<QStringList(TMundo&)> ConferirFim;
};

struct TDesfechoPonto {
    QString Ponto;    // "name:n"
    QString Desfecho; // "concluida", or "<state> -> <action>"
    QStringList Falhas;
};

// Every pass of every point in a listing, as "name:n".
QStringList PassagensDaListagem(const QStringList& listados);
// Whether the whole matrix was asked for.
bool MatrizInteira();
// The seed of this run's sample (printed once).
quint32 SementePontosFalha();
// The passes this run kills: all of them when the road runs whole, else a
// sample of `amostra` drawn from the seed and the road's name.
QStringList EscolherPassagens(const QString& estrada, const QStringList& passagens, bool inteira, int amostra = 3);
// Prints the outcome and appends it to the table file.
void RegistrarDesfecho(const QString& estrada, const TDesfechoPonto& d);
// A test failure for each fault of a pass.
void ExigirSemFalhas(const std::vector<TDesfechoPonto>& desfechos);
// How long a settling may take.
inline constexpr qint64 LimiteAssentarMs = 60000;

namespace Detalhe {
// Restarts and runs rounds until two change nothing; a fault when the limit passes first.
QString Assentar(IMundoEstrada& mundo, bool reiniciar = true);
QString NomeDoEstado(IMundoEstrada& mundo, QStringList& falhas);
// Runs a way out; the message of what it raised, empty when nothing.
QString Tomar(const std::function<void()>& acao);
// The world's wrong ends and, after a way out, its entry's check, each as
// "fim errado: ..."; a way out without its end is a fault too.
QStringList FinsErrados(IMundoEstrada& mundo, const QString& fim, const std::function<QStringList()>& conferir,
                        bool saidaTomada);
void AnunciarEstrada(const QString& estrada, int listados, int escolhidos);
} // namespace Detalhe

// Runs `estrada` as described above with fresh worlds from `criar`; returns
// one outcome per pass killed.
template <class TMundo>
std::vector<TDesfechoPonto> PercorrerEmCadaPonto(const QString& estrada,
                                                 const std::function<std::unique_ptr<TMundo>()>& criar,
                                                 const std::vector<TSaidaEstado<TMundo>>& saidas, bool inteira) {
    std::vector<TDesfechoPonto> desfechos;
    QStringList listados;
    {
        std::unique_ptr<TMundo> mundo = criar();
        TDesfechoPonto d{QStringLiteral("(nenhum)"), QStringLiteral("concluida"), {}};
        const TExecucaoArmada r = mundo->Percorrer(QString());
        listados = r.Pontos;
        if (r.Quebrou) d.Falhas << QStringLiteral("a estrada inteira terminou por sinal: ") + QString::fromUtf8(r.Saida);
        if (const QString falha = Detalhe::Assentar(*mundo); !falha.isEmpty()) d.Falhas << falha;
        if (const QString estado = mundo->Estado(); !estado.isEmpty())
            d.Falhas << QStringLiteral("a estrada inteira parou em ") + estado;
        d.Falhas << Detalhe::FinsErrados(*mundo, QString(), {}, false);
        d.Falhas << mundo->Invariantes();
        RegistrarDesfecho(estrada, d);
        desfechos.push_back(d);
    }
    const QStringList passagens = PassagensDaListagem(listados);
    const QStringList escolhidas = EscolherPassagens(estrada, passagens, inteira);
    Detalhe::AnunciarEstrada(estrada, static_cast<int>(passagens.size()), static_cast<int>(escolhidas.size()));
    for (const QString& passagem : escolhidas) {
        TDesfechoPonto d{passagem, QString(), {}};
        std::unique_ptr<TMundo> mundo = criar();
        const TExecucaoArmada r = mundo->Percorrer(passagem);
        QString estado;
        if (!r.Morto) {
            d.Desfecho = QStringLiteral("nao alcancado");
            d.Falhas << QStringLiteral("nao morreu em ") + passagem + QStringLiteral(": ") + QString::fromUtf8(r.Saida);
        } else {
            if (const QString falha = Detalhe::Assentar(*mundo); !falha.isEmpty()) d.Falhas << falha;
            estado = Detalhe::NomeDoEstado(*mundo, d.Falhas);
            if (estado.isEmpty()) {
                d.Desfecho = QStringLiteral("concluida");
            } else {
                const auto saida = std::find_if(saidas.begin(), saidas.end(),
                                                [&](const TSaidaEstado<TMundo>& s) { return s.Estado == estado; });
                if (saida == saidas.end()) {
                    d.Desfecho = estado + QStringLiteral(" -> (sem saida)");
                    d.Falhas << QStringLiteral("estado sem saida: ") + estado;
                } else {
                    d.Desfecho = estado + QStringLiteral(" -> ") + saida->Acao;
                    if (const QString falha = Detalhe::Tomar([&] { saida->Tomar(*mundo); }); !falha.isEmpty())
                        d.Falhas << QStringLiteral("a saida '%1' falhou: %2").arg(saida->Acao, falha);
                    if (const QString falha = Detalhe::Assentar(*mundo, false); !falha.isEmpty())
                        d.Falhas << falha;
                    if (const QString depois = Detalhe::NomeDoEstado(*mundo, d.Falhas); !depois.isEmpty())
                        d.Falhas << QStringLiteral("a saida '%1' deixou %2").arg(saida->Acao, depois);
                    std::function<QStringList()> conferir;
                    if (saida->ConferirFim) conferir = [&] { return saida->ConferirFim(*mundo); };
                    d.Falhas << Detalhe::FinsErrados(*mundo, saida->Fim, conferir, true);
                }
            }
            if (estado.isEmpty()) d.Falhas << Detalhe::FinsErrados(*mundo, QString(), {}, false);
            d.Falhas << mundo->Invariantes();
        }
        RegistrarDesfecho(estrada, d);
        desfechos.push_back(d);
    }
    return desfechos;
}

} // namespace Kestro::Teste
