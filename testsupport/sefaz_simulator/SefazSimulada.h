#pragma once
// The simulated tax authority: routes a SOAP 1.2 request by its service
// path, validates the message against the published schema, checks the
// XML signatures with xmlsec1 against the test CA, answers in the layouts
// of version 4.00 (events 1.00) and keeps what it authorised.
#include "ServidorTls.h"

#include <QJsonObject>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Kestro::Teste::Simulador {

struct TConfiguracao {
    int AtrasoMs = 0;
    bool FecharAposReceber = false;
    bool Http500 = false;
    QByteArray Redirecionar;
    // service key (status, autorizacao, retautorizacao, consulta, inutilizacao, evento) -> cStat, xMotivo
    std::map<QString, std::pair<int, QString>> Rejeicoes;
    int EmProcessamento = 1; // answers 105 before a batch is processed
};

class TSefazSimulada {
public:
    TSefazSimulada(QString pastaSchemas, QString acPem, QString arquivoEstado, QString pastaRequisicoes,
                   TConfiguracao configuracao);
    ~TSefazSimulada();

    TResposta Atender(const TRequisicao& req);
    // One control line ("chave=valor"); the answer starts with "OK" or "ERRO".
    QString Controlar(const QString& linha);

    struct TEvento {
        int Tipo = 0;
        int Sequencia = 0;
        QByteArray Proc; // procEventoNFe
    };
    struct TNota {
        QByteArray ProtNFe;
        QString NProt;
        int CStat = 0;
        qint64 AutorizadaEm = 0; // ms since the epoch
        bool Cancelada = false;
        std::vector<TEvento> Eventos;
    };
    struct TLote {
        std::vector<QByteArray> Protocolos;
        int Restantes = 0;
    };

private:
    struct TContexto;
    QByteArray StatusServico(TContexto& c);
    QByteArray Autorizacao(TContexto& c);
    QByteArray RetAutorizacao(TContexto& c);
    QByteArray Consulta(TContexto& c);
    QByteArray Inutilizacao(TContexto& c);
    QByteArray Evento(TContexto& c);
    QByteArray ProtocoloNFe(TContexto& c, void* nfe);
    QString NovoProtocolo(const QString& cUF);
    void Salvar();
    void Carregar();

    QString FPastaSchemas, FArquivoEstado, FPastaRequisicoes;
    void* FChaves = nullptr; // xmlsec keys manager
    std::mutex FTrava;
    TConfiguracao FConfig;
    std::map<QString, TNota> FNotas;
    std::map<QString, TLote> FLotes;
    std::map<QString, QString> FInutilizacoes;
    qint64 FSequencia = 0;
    int FRequisicoes = 0;
};

} // namespace Kestro::Teste::Simulador
