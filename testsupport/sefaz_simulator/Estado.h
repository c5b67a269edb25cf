#pragma once
// What the simulated authority keeps: documents (authorised, denied,
// cancelled) with their events, the index of natural keys, batches waiting
// for their receipt query, voided ranges and the request counters. Kept
// across restarts as one JSON file.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <vector>

namespace Kestro::Teste::Simulador {

struct TEventoRegistrado {
    int Tipo = 0;
    int Sequencia = 0;
    QString NProt;
    QString DhRegistro; // as answered
    QByteArray Proc;    // procEventoNFe
};

struct TNota {
    QString Chave;
    QString Cnpj;
    int Modelo = 0, Serie = 0, Numero = 0, TpEmis = 0;
    int CStat = 0; // 100, 150, or a denial (110, 301)
    QString NProt;
    QString DhRecbto; // as answered
    qint64 AutorizadaEm = 0; // the simulator's clock, ms since the epoch
    qint64 EmitidaEm = 0;    // dhEmi, ms since the epoch
    QByteArray ProtNFe;
    // What a cancellation by substitution compares.
    QString Destinatario, VNF, VICMS, PrimeiroItem;
    bool Cancelada = false;
    bool CanceladaForaDePrazo = false; // accepted with 155: the query answers 151
    QString NProtCancelamento, DhCancelamento;
    std::vector<TEventoRegistrado> Eventos;
};

struct TLote {
    std::vector<QByteArray> Protocolos;
    int Restantes = 0; // receipt queries answered 105 before the protocols
    int CUF = 35;
    int Modelo = 65;
    int TpAmb = 2;
};

struct TInutilizacao {
    int CUF = 0, TpAmb = 0;
    QString Ano, Cnpj;
    int Modelo = 0, Serie = 0, Inicio = 0, Fim = 0;
    QString NProt, DhRecbto;
};

// "CNPJ|mod|serie|nNF|tpEmis"
QString ChaveNatural(const QString& cnpj, int modelo, int serie, int numero, int tpEmis);

// What the protocol query answers for a recorded document: its authorisation
// or denial code, 101 once cancelled (151 when the cancellation got 155).
int CStatConsulta(const TNota& n);

struct TEstado {
    std::map<QString, TNota> Notas;       // by access key
    std::map<QString, QString> Naturais;  // natural key -> access key
    std::map<QString, TLote> Lotes;       // by nRec
    std::vector<TInutilizacao> Inutilizacoes;
    std::map<QString, int> AutorizacoesPorChave;  // authorisation requests carrying the key
    std::map<QString, int> AutorizacoesPorNumero; // the same by "CNPJ|mod|serie|nNF"
    std::map<QString, int> RequisicoesPorServico;
    std::map<QString, int> EventosPorTipo; // events of each tpEvento in the event requests received
    qint64 Sequencia = 0;
    int Requisicoes = 0;

    QJsonObject ParaJson() const;
    void DeJson(const QJsonObject& o);
};

} // namespace Kestro::Teste::Simulador
